// tidewren-cli: the dive computer's model change and memory access from a
// terminal or a script.
#include <unistd.h>

#include <cstdio>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/console.h"
#include "cli/help.h"

namespace {

using namespace tidewren::cli;

Failure Run(const Invocation& in, Console& console) {
  switch (in.command) {
    case Command::kPorts: return RunPorts(in, console);
    case Command::kProbe: return RunProbe(in, console);
    case Command::kSetModel: return RunSetModel(in, console);
    case Command::kRead: return RunRead(in, console);
    case Command::kWrite: return RunWrite(in, console);
    case Command::kDives: return RunDives(in, console);
    case Command::kDump: return RunDump(in, console);
    case Command::kRestore: return RunRestore(in, console);
    default: return {};
  }
}

}  // namespace

int main(int argc, char** argv) {
  Invocation in;
  const Failure usage = ParseArguments(argc, argv, in);
  Console console(in.quiet, ::isatty(STDERR_FILENO) != 0);
  if (usage.failed()) {
    console.Error(usage);
    std::fputs("Try 'tidewren-cli --help'.\n", stderr);
    return static_cast<int>(usage.code);
  }
  if (in.version) {
    std::printf("tidewren-cli %s\n", TIDEWREN_VERSION);
    return 0;
  }
  if (in.help || in.command == Command::kHelp) {
    std::fputs(HelpText(in.help ? in.command : in.helpTopic).c_str(), stdout);
    return 0;
  }
  const Failure failure = Run(in, console);
  if (failure.failed()) console.Error(failure);
  return static_cast<int>(failure.code);
}
