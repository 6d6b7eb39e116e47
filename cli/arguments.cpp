#include "cli/arguments.h"

#include <array>
#include <cstdlib>
#include <utility>

#include "cli/values.h"

namespace tidewren::cli {

namespace {

enum Option : unsigned {
  kPortOption = 1u << 0,
  kDelayOption = 1u << 1,
  kExtendedOption = 1u << 2,
  kYesOption = 1u << 3,
  kOutputOption = 1u << 4,
};

struct CommandEntry {
  Command command;
  const char* name;
  unsigned options;  // beside --json, --quiet and --help, which every command takes
};

constexpr unsigned kPortOptions = kPortOption | kDelayOption;

constexpr std::array<CommandEntry, 9> kCommands{{
    {Command::kHelp, "help", 0},
    {Command::kPorts, "ports", 0},
    {Command::kProbe, "probe", kPortOptions},
    {Command::kSetModel, "set-model", kPortOptions},
    {Command::kRead, "read", kPortOptions | kExtendedOption},
    {Command::kWrite, "write", kPortOptions | kExtendedOption},
    {Command::kDives, "dives", kPortOptions | kOutputOption},
    {Command::kDump, "dump", kPortOptions | kExtendedOption | kOutputOption},
    {Command::kRestore, "restore", kPortOptions | kYesOption},
}};

const CommandEntry* EntryOf(Command command) {
  for (const CommandEntry& entry : kCommands) {
    if (entry.command == command) return &entry;
  }
  return nullptr;
}

struct OptionName {
  const char* longName;
  char shortName;
  unsigned bit;  // 0 for the options every command takes
  bool takesValue;
};

constexpr std::array<OptionName, 10> kOptions{{
    {"port", 'p', kPortOption, true},
    {"delay", 'd', kDelayOption, true},
    {"extended", 'x', kExtendedOption, false},
    {"yes", 'y', kYesOption, false},
    {"output", 'o', kOutputOption, true},
    {"json", 0, 0, false},
    {"quiet", 'q', 0, false},
    {"trace", 'v', 0, false},
    {"help", 'h', 0, false},
    {"version", 0, 0, false},
}};

const OptionName* FindOption(const std::string& arg, std::string& inlineValue, bool& hasInlineValue) {
  hasInlineValue = false;
  std::string name;
  if (arg.rfind("--", 0) == 0) {
    name = arg.substr(2);
    const std::size_t equals = name.find('=');
    if (equals != std::string::npos) {
      inlineValue = name.substr(equals + 1);
      hasInlineValue = true;
      name.erase(equals);
    }
    for (const OptionName& option : kOptions) {
      if (name == option.longName) return &option;
    }
  } else if (arg.size() == 2) {
    for (const OptionName& option : kOptions) {
      if (option.shortName != 0 && arg[1] == option.shortName) return &option;
    }
  }
  return nullptr;
}

// What the options and words of the command line say, before the words are read as arguments.
struct RawCommandLine {
  std::vector<std::string> words;  // the command first
  std::vector<std::pair<const OptionName*, std::string>> options;
};

Failure SplitCommandLine(int argc, const char* const* argv, RawCommandLine& raw) {
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
      raw.words.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    std::string value;
    bool hasInlineValue = false;
    const OptionName* option = FindOption(arg, value, hasInlineValue);
    if (option == nullptr) return UsageFailure("unknown option " + arg);
    if (option->takesValue && !hasInlineValue) {
      if (i + 1 >= argc) return UsageFailure("option " + arg + " needs a value");
      value = argv[++i];
    } else if (!option->takesValue && hasInlineValue) {
      return UsageFailure("option --" + std::string(option->longName) + " takes no value");
    }
    raw.options.emplace_back(option, value);
  }
  return {};
}

Failure ApplyOption(const OptionName& option, const std::string& value, const CommandEntry* entry,
                    Invocation& out) {
  const std::string name = std::string("--") + option.longName;
  if (option.bit != 0 && (entry == nullptr || (entry->options & option.bit) == 0)) {
    return UsageFailure(entry == nullptr ? "option " + name + " needs a command first"
                                        : "option " + name + " does not apply to " + entry->name);
  }
  std::string error;
  if (name == "--port") {
    if (value.empty()) return UsageFailure("--port needs a port name");
    out.port = value;
  } else if (name == "--delay") {
    if (!ParseDelay(value, out.delay, error)) return UsageFailure(error);
  } else if (name == "--extended") {
    out.extended = true;
  } else if (name == "--yes") {
    out.yes = true;
  } else if (name == "--output") {
    if (value.empty()) return UsageFailure("--output needs a file name");
    out.output = value;
  } else if (name == "--json") {
    out.json = true;
  } else if (name == "--quiet") {
    out.quiet = true;
  } else if (name == "--trace") {
    out.trace = true;
  } else if (name == "--version") {
    out.version = true;
  } else {
    out.help = true;
  }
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
  if (Failure f = ExpectWords(args, 2, 1 + kMaxBlock, "write --port PORT ADDRESS BYTE... (1 to 32 bytes)");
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
    default:
      return ExpectWords(args, 0, 0, CommandName(out.command));
  }
}

}  // namespace

const char* CommandName(Command command) {
  const CommandEntry* entry = EntryOf(command);
  return entry == nullptr ? "" : entry->name;
}

Command CommandNamed(const std::string& name) {
  for (const CommandEntry& entry : kCommands) {
    if (name == entry.name) return entry.command;
  }
  return Command::kNone;
}

Failure ParseArguments(int argc, const char* const* argv, Invocation& out) {
  RawCommandLine raw;
  if (Failure f = SplitCommandLine(argc, argv, raw); f.failed()) return f;
  if (!raw.words.empty()) {
    out.command = CommandNamed(raw.words.front());
    if (out.command == Command::kNone) return UsageFailure("unknown command \"" + raw.words.front() + "\"");
    raw.words.erase(raw.words.begin());
  }
  const CommandEntry* entry = EntryOf(out.command);
  // --help and --version anywhere win over every other mistake on the line.
  for (const auto& [option, value] : raw.options) {
    const std::string name = option->longName;
    if (name == "help" || name == "version") {
      (name == "help" ? out.help : out.version) = true;
      return {};
    }
  }
  for (const auto& [option, value] : raw.options) {
    if (Failure f = ApplyOption(*option, value, entry, out); f.failed()) return f;
  }
  if (out.command == Command::kNone) return UsageFailure("no command given");
  if (Failure f = ParseCommandWords(raw.words, out); f.failed()) return f;
  if (entry != nullptr && (entry->options & kPortOption) != 0 && out.port.empty()) {
    // Without --port, TIDEWREN_PORT names the port (set but empty counts as not set).
    const char* fromEnvironment = std::getenv("TIDEWREN_PORT");
    if (fromEnvironment == nullptr || *fromEnvironment == '\0') {
      return UsageFailure(std::string(entry->name) +
                          " needs --port PORT, or TIDEWREN_PORT set to the port ('tidewren-cli ports' lists them)");
    }
    out.port = fromEnvironment;
  }
  return {};
}

}  // namespace tidewren::cli
