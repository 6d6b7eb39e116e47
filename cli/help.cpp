#include "cli/help.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "cli/command_line.h"
#include "cli/usage.h"

namespace tidewren::cli {

namespace {

constexpr const char* kToolUsage = "Usage: tidewren-cli COMMAND [OPTIONS] [ARGUMENTS]";

constexpr const char* kToolDescription =
    "Talks to a dive computer of the Vyper family through its serial interface cable.";

constexpr const char* kToolFooter = R"TXT(ADDRESS and BYTE are hexadecimal, with or without 0x (24, 0x24); COUNT and N
are decimal. Results go to standard output; status texts, the progress bar
(on a terminal) and errors go to standard error, and with --json a failure
goes to standard output too, as JSON.

Exit status:
  0  success
  1  not done: restore or undo refused, a file not written, doctor found a problem
  2  usage: a bad command line or dump file (no port was opened)
  3  port: the serial port could not be opened or set up
  4  interface: the port opened, but the interface did not answer the probe
  5  transfer: an exchange with the dive computer failed
)TXT";

// The width of the first column of the lists of commands and options.
constexpr std::size_t kCommandColumn = 32;
constexpr std::size_t kOptionColumn = 20;

// "  LEFT  RIGHT": RIGHT from the column on, each further line of it too.
// After a LEFT as wide as the column, RIGHT starts three columns further,
// where such rows line up with each other, and at least two spaces on.
std::string Row(const std::string& left, const std::string& right, std::size_t column) {
  const std::size_t start = std::max(left.size() < column ? column : column + 3, left.size() + 2);
  std::string row = "  " + left + std::string(start - left.size(), ' ');
  for (char c : right) row += c == '\n' ? "\n" + std::string(start + 2, ' ') : std::string(1, c);
  return row + "\n";
}

// "-p, --port PORT", "    --json".
std::string OptionColumn(const CLI::Option& option) {
  const std::vector<std::string>& shortNames = option.get_snames();
  std::string text = shortNames.empty() ? "    " : "-" + shortNames.front() + ", ";
  text += "--" + option.get_lnames().front();
  if (!option.get_type_name().empty()) text += " " + option.get_type_name();
  return text;
}

// The tool's help: its usage, the commands, and the options as CLI11 holds them.
class ToolHelp final : public CLI::Formatter {
 public:
  std::string make_help(const CLI::App* app, std::string, CLI::AppFormatMode) const override {
    std::string text = std::string(kToolUsage) + "\n\n" + app->get_description() + "\n\nCommands:\n";
    for (const CommandEntry& command : CommandTable()) text += Row(Synopsis(command), command.summary, kCommandColumn);
    text += "\nOptions:\n";
    for (const CLI::Option* option : app->get_options()) {
      if (!option->get_lnames().empty()) text += Row(OptionColumn(*option), option->get_description(), kOptionColumn);
    }
    return text + "\n" + app->get_footer();
  }
};

}  // namespace

std::string HelpText(const CommandEntry* command) {
  if (command != nullptr && command->description != nullptr) {
    return "Usage: " + UsageLine(*command) + "\n\n" + command->description;
  }
  CommandLine commandLine;
  CLI::App& app = commandLine.app();
  app.description(kToolDescription);
  app.footer(kToolFooter);
  app.formatter(std::make_shared<ToolHelp>());
  return app.help();
}

}  // namespace tidewren::cli
