#include "cli/usage.h"

#include "cli/options.h"

namespace tidewren::cli {

namespace {

// "--port PORT" (needed: TIDEWREN_PORT stands in for it only), "[--delay N]",
// "[--extended]"; "[--port PORT]" for a command that may go without it.
std::string OptionWords(const OptionEntry& entry, const CommandEntry& command) {
  std::string words = std::string("--") + entry.longName;
  if (entry.valueName != nullptr) words += std::string(" ") + entry.valueName;
  const bool needed = entry.only == kPortOption && (command.options & kPortOptional) == 0;
  return needed ? words : "[" + words + "]";
}

// The options a command's usage names: its own, and --json, which every
// command takes (help too).
bool Named(const OptionEntry& entry, const CommandEntry& command) {
  if (entry.only != 0) return (command.options & entry.only) != 0;
  return entry.flag == &CommandLineValues::json;
}

std::string Words(const CommandEntry& command) {
  return *command.arguments == '\0' ? std::string() : std::string(" ") + command.arguments;
}

}  // namespace

std::string Synopsis(const CommandEntry& command) {
  std::string line = command.name;
  for (const OptionEntry& entry : OptionTable()) {
    if (entry.only == kPortOption && Named(entry, command)) line += " " + OptionWords(entry, command);
  }
  return line + Words(command);
}

std::string UsageLine(const CommandEntry& command) {
  std::string line = std::string("tidewren-cli ") + command.name;
  for (const OptionEntry& entry : OptionTable()) {
    if (Named(entry, command)) line += " " + OptionWords(entry, command);
  }
  return line + Words(command);
}

}  // namespace tidewren::cli
