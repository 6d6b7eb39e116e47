// The options of tidewren-cli, defined once: CLI11 reads the command line with
// them, and the tool's help lists them. The commands are in commands.h.
#pragma once

#include <CLI/CLI.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.h"

namespace tidewren::cli {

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

std::span<const OptionEntry> OptionTable();
// The entry of one of the options CommandLine defines, nullptr for the words.
const OptionEntry* FindOption(const CLI::Option& option);
// By the name an error message of CLI11 gives it ("--port", "json", "q").
const OptionEntry* FindOption(std::string_view name);

// The command line as CLI11 reads it: every option before or after the
// command, short options grouped (-qp PORT) or with their value attached
// (-pPORT), --name=value, and after "--" only words, even those that begin
// with '-'. An unknown option is left in app().remaining(), not refused, so
// that the caller says what is wrong in its own words.
class CommandLine {
 public:
  CommandLine();
  CommandLine(const CommandLine&) = delete;
  CommandLine& operator=(const CommandLine&) = delete;

  CLI::App& app() { return app_; }
  const CommandLineValues& values() const { return values_; }

 private:
  CommandLineValues values_;
  CLI::App app_;
};

}  // namespace tidewren::cli
