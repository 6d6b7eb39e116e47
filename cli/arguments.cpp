#include "cli/arguments.h"

#include <cstdlib>

#include "cli/command_line.h"
#include "cli/values.h"

namespace tidewren::cli {

namespace {

// CLI11 names the option at the start of the message of an ArgumentMismatch:
// "--port: 1 required PORT missing" when the line ends before its value,
// "json was given a disallowed flag override" after --json=1.
std::string Explain(const CLI::ParseError& error) {
  const std::string what = error.what();
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
    const OptionEntry* entry = FindOption(std::string_view(what).substr(0, what.find_first_of(": ")));
    if (entry != nullptr) {
      const char* fault = entry->valueName != nullptr ? " needs a value" : " takes no value";
      return "option --" + std::string(entry->longName) + fault;
    }
  }
  return what;
}

// The first of --help and --version on the line, if any.
const OptionEntry* HelpOrVersion(const CLI::App& app) {
  for (const CLI::Option* option : app.parse_order()) {
    const OptionEntry* entry = FindOption(*option);
    if (entry != nullptr && (entry->flag == &CommandLineValues::help || entry->flag == &CommandLineValues::version)) {
      return entry;
    }
  }
  return nullptr;
}

// Each option given must be one the command takes, and its value one it can use.
Failure ApplyOptions(const CLI::App& app, const CommandLineValues& values, const CommandEntry* command,
                     Invocation& out) {
  for (const CLI::Option* option : app.parse_order()) {
    const OptionEntry* entry = FindOption(*option);
    if (entry == nullptr || entry->only == 0 || (command != nullptr && (command->options & entry->only) != 0)) continue;
    const std::string name = std::string("--") + entry->longName;
    return UsageFailure(command == nullptr ? "option " + name + " needs a command first"
                                           : "option " + name + " does not apply to " + command->name);
  }
  const auto given = [&app](const char* name) { return app.count(std::string("--") + name) > 0; };
  if (given("port") && values.port.empty()) return UsageFailure("--port needs a port name");
  if (given("output") && values.output.empty()) return UsageFailure("--output needs a file name");
  std::string error;
  if (given("delay") && !ParseDelay(values.delay, out.delay, error)) return UsageFailure(error);
  if (given("prune") && !ParseKeptCount(values.prune, out.prune, error)) return UsageFailure(error);
  out.port = values.port;
  out.output = values.output;
  out.extended = values.extended;
  out.yes = values.yes;
  out.verify = !values.noVerify;
  out.backup = !values.noBackup;
  out.force = values.force;
  out.quiet = values.quiet;
  out.trace = values.trace;
  return {};
}

Failure ExpectWords(const std::vector<std::string>& args, std::size_t low, std::size_t high, const char* usage) {
  if (args.size() < low || args.size() > high) {
    return UsageFailure(std::string(args.size() < low ? "missing" : "too many") + " arguments; usage: " + usage);
  }
  return {};
}

Failure CheckStartAddress(const std::string& text, bool extended, std::uint16_t& address) {
  std::uint32_t value = 0;
  std::string error;
  if (!ParseAddress(text, value, error)) return UsageFailure(error);
  if (!extended && (value < kWindowFirst || value > kWindowLast)) {
    return UsageFailure("address " + HexAddress(value) + " is outside " + HexAddress(kWindowFirst) + " to " +
                        HexAddress(kWindowLast) + "; --extended reaches the whole memory");
  }
  address = static_cast<std::uint16_t>(value);
  return {};
}

Failure CheckBlockEnd(std::uint16_t address, int count) {
  if (address + count > 0x10000) {
    return UsageFailure(std::to_string(count) + " bytes from " + HexAddress(address) +
                        " run past the end of the memory (0xFFFF)");
  }
  return {};
}

Failure ParseRead(const std::vector<std::string>& args, Invocation& out) {
  if (Failure f = ExpectWords(args, 1, 2, "read --port PORT ADDRESS [COUNT]"); f.failed()) return f;
  if (Failure f = CheckStartAddress(args[0], out.extended, out.address); f.failed()) return f;
  std::string error;
  if (args.size() == 2 && !ParseCount(args[1], out.count, error)) return UsageFailure(error);
  return CheckBlockEnd(out.address, out.count);
}

Failure ParseWrite(const std::vector<std::string>& args, Invocation& out) {
  if (Failure f = ExpectWords(args, 2, 1 + kMaxTransfer, "write --port PORT ADDRESS BYTE... (1 to 32 bytes)");
      f.failed()) {
    return f;
  }
  if (Failure f = CheckStartAddress(args[0], out.extended, out.address); f.failed()) return f;
  for (std::size_t i = 1; i < args.size(); ++i) {
    std::uint8_t value = 0;
    std::string error;
    if (!ParseByte(args[i], value, error)) return UsageFailure(error);
    out.bytes.push_back(value);
  }
  return CheckBlockEnd(out.address, static_cast<int>(out.bytes.size()));
}

Failure ParseCommandWords(const std::vector<std::string>& args, Invocation& out) {
  std::string error;
  switch (out.command) {
    case Command::kHelp:
      if (Failure f = ExpectWords(args, 0, 1, "help [COMMAND]"); f.failed()) return f;
      if (!args.empty()) {
        out.helpTopic = CommandNamed(args[0]);
        if (out.helpTopic == Command::kNone) return UsageFailure("unknown command \"" + args[0] + "\"");
      }
      return {};
    case Command::kSetModel:
      if (Failure f = ExpectWords(args, 1, 1, "set-model --port PORT vyper|gekko"); f.failed()) return f;
      if (!ParseModel(args[0], out.model, error)) return UsageFailure(error);
      return {};
    case Command::kRead:
      return ParseRead(args, out);
    case Command::kWrite:
      return ParseWrite(args, out);
    case Command::kRestore:
      if (Failure f = ExpectWords(args, 1, 1, "restore --port PORT FILE"); f.failed()) return f;
      out.dumpFile = args[0];
      return {};
    case Command::kUndo:
      if (Failure f = ExpectWords(args, 0, 1, "undo --port PORT [BACKUP]"); f.failed()) return f;
      if (!args.empty()) out.backupName = args[0];
      return {};
    default:
      return ExpectWords(args, 0, 0, CommandName(out.command));
  }
}

}  // namespace

const char* CommandName(Command command) {
  const CommandEntry* entry = FindCommand(command);
  return entry == nullptr ? "" : entry->name;
}

Command CommandNamed(const std::string& name) {
  const CommandEntry* entry = FindCommand(name);
  return entry == nullptr ? Command::kNone : entry->command;
}

Failure ParseArguments(int argc, const char* const* argv, Invocation& out) {
  CommandLine commandLine;
  CLI::App& app = commandLine.app();
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // A --json that CLI11 read before the fault asks for the error as JSON too.
    out.json = app.count("--json") > 0;
    return UsageFailure(Explain(error));
  }
  out.json = commandLine.values().json;
  // CLI11 leaves the options it does not know, and the "--" that ended the options.
  for (const std::string& left : app.remaining()) {
    if (left != "--") return UsageFailure("unknown option " + left);
  }
  std::vector<std::string> words = commandLine.values().words;
  if (!words.empty()) {
    out.command = CommandNamed(words.front());
    if (out.command == Command::kNone) return UsageFailure("unknown command \"" + words.front() + "\"");
    words.erase(words.begin());
  }
  const CommandEntry* command = FindCommand(out.command);
  // --help and --version anywhere win over every other mistake on the line.
  if (const OptionEntry* first = HelpOrVersion(app); first != nullptr) {
    (first->flag == &CommandLineValues::help ? out.help : out.version) = true;
    return {};
  }
  if (Failure f = ApplyOptions(app, commandLine.values(), command, out); f.failed()) return f;
  if (out.command == Command::kNone) return UsageFailure("no command given");
  if (Failure f = ParseCommandWords(words, out); f.failed()) return f;
  if (command != nullptr && (command->options & kPortOption) != 0 && out.port.empty()) {
    // Without --port, TIDEWREN_PORT names the port (set but empty counts as not set).
    const char* fromEnvironment = std::getenv("TIDEWREN_PORT");
    if (fromEnvironment == nullptr || *fromEnvironment == '\0') {
      return UsageFailure(std::string(command->name) +
                          " needs --port PORT, or TIDEWREN_PORT set to the port ('tidewren-cli ports' lists them)");
    }
    out.port = fromEnvironment;
  }
  return {};
}

}  // namespace tidewren::cli
