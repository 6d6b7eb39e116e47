// The --help texts: the tool's, made from the tables of commands and options,
// and each subcommand's: its usage line (cli/usage.h) and its row's text.
#pragma once

#include <string>

#include "cli/commands.h"

namespace tidewren::cli {

// The subcommand's help, or the tool's for nullptr and for help.
std::string HelpText(const CommandEntry* command);

}  // namespace tidewren::cli
