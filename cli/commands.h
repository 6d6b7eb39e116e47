// The subcommands of tidewren-cli, one row each in the table of commands
// (commands.cpp): the name, the handler, the options the command takes, the
// words it takes, its line in the tool's help and its own help. A command is
// added with its row and its cmd_*.cpp; the command line, the help, the
// usage lines (cli/usage.h) and main() read the table.
//
// Each handler reads what it needs from the invocation, writes its result to
// stdout (or --output), reports through the console, and returns its failure,
// if any.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/console.h"
#include "cli/failure.h"
#include "cli/invocation.h"

namespace tidewren::cli {

// The words after the command's name: how many it takes, and what they must be.
struct CommandWords {
  std::size_t fewest = 0;
  std::size_t most = 0;
  // Checks the words (their number is right by then) and puts what they say
  // into the invocation; a failure of class kUsage names what is wrong.
  // nullptr: any words will do. Either way in.words holds them as given.
  Failure (*read)(const std::vector<std::string>& words, Invocation& out) = nullptr;
};

struct CommandEntry {
  const char* name;
  // nullptr for help alone, whose invocation asks for a help text (in.help)
  // that main() shows.
  Failure (*run)(const Invocation& in, Console& console);
  unsigned options;       // CommandOption bits (cli/options.h)
  const char* arguments;  // its words in usage lines: "ADDRESS [COUNT]", "" for none
  const char* summary;    // in the tool's list of commands, what it does in a line
  CommandWords words;
  // `tidewren-cli help NAME` below the command's usage line; nullptr: the
  // tool's help.
  const char* description;
};

// In the order the tool's help lists them.
std::span<const CommandEntry> CommandTable();
// nullptr for a name that is no command.
const CommandEntry* FindCommand(std::string_view name);

}  // namespace tidewren::cli
