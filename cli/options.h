// The options of tidewren-cli, defined once in one table (options.cpp): the
// command line is read with them (cli/command_line.h), the tool's help lists
// them, and each command's row names the ones it takes beside the common
// ones by their bits.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tidewren::cli {

// The options that only some commands take; every command takes the others
// (--json, --quiet, --trace, --help, --version).
enum CommandOption : unsigned {
  kPortOption = 1u << 0,  // --port, and without it the command needs TIDEWREN_PORT
  kDelayOption = 1u << 1,
  kExtendedOption = 1u << 2,
  kYesOption = 1u << 3,
  kOutputOption = 1u << 4,
  kNoVerifyOption = 1u << 5,
  kNoBackupOption = 1u << 6,
  kForceOption = 1u << 7,
  kPruneOption = 1u << 8,
  // With kPortOption: the port may be left out, and TIDEWREN_PORT does not
  // stand in for it (doctor, which checks the link only on a port given).
  kPortOptional = 1u << 9,
};

// What the command line holds, as CLI11 found it: not checked yet.
struct CommandLineValues {
  std::string port;
  std::string delay;
  std::string output;
  std::string prune;
  bool extended = false;
  bool yes = false;
  bool noVerify = false;
  bool noBackup = false;
  bool force = false;
  bool json = false;
  bool quiet = false;
  bool trace = false;
  bool help = false;
  bool version = false;
  std::vector<std::string> words;  // the command and its arguments
};

struct OptionEntry {
  char shortName;           // 0 for none
  const char* longName;
  const char* valueName;    // nullptr for an option without a value
  unsigned only;            // its CommandOption bit, 0 when every command takes it
  const char* description;  // the help's text for it; a line break continues it
  std::string CommandLineValues::*text;  // where its value goes...
  bool CommandLineValues::*flag;         // ...or that it was given
};

// In the order the help lists them.
std::span<const OptionEntry> OptionTable();
// By the name an error message of CLI11 gives it ("--port", "json", "q");
// nullptr for a name that is no option.
const OptionEntry* FindOption(std::string_view name);

}  // namespace tidewren::cli
