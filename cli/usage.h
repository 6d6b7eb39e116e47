// The usage lines of the commands, made from their rows in the table of
// commands (cli/commands.h) and the table of options (cli/options.h), so that
// the help, the usage errors and the manual page's synopsis (held to them by
// a test) say the same.
#pragma once

#include <string>

#include "cli/commands.h"

namespace tidewren::cli {

// The command with its port option and its words, for the tool's list
// of commands and the usage errors: "read --port PORT ADDRESS [COUNT]".
std::string Synopsis(const CommandEntry& command);

// Everything the command takes, first in its help: "tidewren-cli read --port
// PORT [--delay N] [--extended] [--json] ADDRESS [COUNT]". The options stand
// in the order of the table of options; --json, which every command with a
// result takes, is named, the options every command takes for the run itself
// (--quiet, --trace, --help, --version) are not.
std::string UsageLine(const CommandEntry& command);

}  // namespace tidewren::cli
