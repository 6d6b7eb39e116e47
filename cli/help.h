// The --help texts of the tool and of each subcommand.
#pragma once

#include <string>

#include "cli/arguments.h"

namespace tidewren::cli {

// The tool's help for kNone (and kHelp), otherwise the subcommand's.
std::string HelpText(Command command);

}  // namespace tidewren::cli
