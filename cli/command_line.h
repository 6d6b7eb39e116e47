// The command line of tidewren-cli as CLI11 reads it, with the options of
// the table (cli/options.h). The commands are in commands.h.
#pragma once

#include <CLI/CLI.hpp>

#include "cli/options.h"

namespace tidewren::cli {

// The entry of one of the options CommandLine defines, nullptr for the words.
const OptionEntry* FindOption(const CLI::Option& option);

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
