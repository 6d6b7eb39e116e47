// The --help texts: the tool's, made from the tables of commands and options,
// and each subcommand's, from its row.
#pragma once

#include <string>

#include "cli/commands.h"

namespace tidewren::cli {

// The subcommand's help (its row's), or the tool's for nullptr and for help.
std::string HelpText(const CommandEntry* command);

}  // namespace tidewren::cli
