#include "cli/arguments.h"

#include <cstdlib>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "cli/usage.h"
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

// The command's words: as many as its row allows, read by the row's reader.
Failure TakeWords(const CommandEntry& command, const std::vector<std::string>& words, Invocation& out) {
  const CommandWords& rule = command.words;
  if (words.size() < rule.fewest || words.size() > rule.most) {
    return UsageFailure(std::string(words.size() < rule.fewest ? "missing" : "too many") +
                        " arguments; usage: " + Synopsis(command));
  }
  out.words = words;
  return rule.read != nullptr ? rule.read(words, out) : Failure{};
}

}  // namespace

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
    out.command = FindCommand(words.front());
    if (out.command == nullptr) return UsageFailure("unknown command \"" + words.front() + "\"");
    words.erase(words.begin());
  }
  const CommandEntry* command = out.command;
  // --help and --version anywhere win over every other mistake on the line.
  if (const OptionEntry* first = HelpOrVersion(app); first != nullptr) {
    if (first->flag == &CommandLineValues::help) {
      out.help = true;
      out.helpTopic = command;
    } else {
      out.version = true;
    }
    return {};
  }
  if (Failure f = ApplyOptions(app, commandLine.values(), command, out); f.failed()) return f;
  if (command == nullptr) return UsageFailure("no command given");
  if (Failure f = TakeWords(*command, words, out); f.failed()) return f;
  if ((command->options & kPortOption) != 0 && (command->options & kPortOptional) == 0 && out.port.empty()) {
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
