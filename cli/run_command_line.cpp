#include "cli/run_command_line.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/console.h"
#include "cli/help.h"
#include "cli/json_error.h"
#include "cli/json_writer.h"
#include "cli/result_output.h"
#include "cli/stop_signals.h"
#include "cli/terminal.h"

namespace tidewren::cli {

namespace {

// The commands report their failures as values. An exception that comes this
// far all the same (memory exhausted) ends the command as a failure with its
// message, after the port has been closed and put back as the stack unwound.
// (Help, the command without a handler, has been shown before this.)
Failure RunCaught(const Invocation& in, Console& console) {
  try {
    return in.command->run(in, console);
  } catch (const std::exception& e) {
    return {ExitCode::kFailed, e.what(), {}};
  }
}

// The link reads the variable when it first opens a port.
void TraceEveryPacket() {
#ifdef _WIN32
  ::_putenv_s("TIDEWREN_TRACE", "1");
#else
  ::setenv("TIDEWREN_TRACE", "1", 1);
#endif
}

// With --json, the run's one document on stdout after a failure: the result
// held so far, if any, with the error in it.
void WriteJsonError(const Invocation& in, int status, const Failure& failure, const char* signal) {
  if (in.json) WriteStdout(ErrorDocument(TakeHeldResult(), ErrorJson(status, failure, signal)));
}

// The end of a run that a signal stopped: the port is closed by now. After
// SIGPIPE the reader of stderr or stdout has gone, so stderr says nothing more.
int StoppedBy(int signal, Failure failure, const Invocation& in, Console& console) {
#ifdef SIGPIPE
  const bool readerGone = signal == SIGPIPE;
#else
  const bool readerGone = false;  // Windows has no SIGPIPE
#endif
  const int status = 128 + signal;
  failure.message =
      std::string("stopped by ") + StopSignalName(signal) + "; the port was closed and its settings put back";
  if (!readerGone) console.Error(failure);
  WriteJsonError(in, status, failure, StopSignalName(signal));
  return status;
}

// --version and help answer at once: as text, or with --json as the one
// JSON document every command writes.
int Answer(const Invocation& in, const std::string& text, const Json& json) {
  std::fputs(in.json ? JsonText(json).c_str() : text.c_str(), stdout);
  return 0;
}

int AnswerVersion(const Invocation& in, const char* version) {
  return Answer(in, std::string("tidewren-cli ") + version + "\n", {{"program", "tidewren-cli"}, {"version", version}});
}

int AnswerHelp(const Invocation& in) {
  const std::string text = HelpText(in.helpTopic);
  return Answer(in, text,
                {{"command", in.helpTopic != nullptr ? Json(in.helpTopic->name) : Json(nullptr)}, {"help", text}});
}

}  // namespace

int RunCommandLine(int argc, const char* const* argv, const char* version) {
  Invocation in;
  const Failure usage = ParseArguments(argc, argv, in);
  Console console(in.quiet, IsTerminal(stderr));
  if (usage.failed()) {
    console.Error(usage);
    std::fputs("Try 'tidewren-cli --help'.\n", stderr);
    WriteJsonError(in, static_cast<int>(usage.code), usage, nullptr);
    return static_cast<int>(usage.code);
  }
  if (in.version) return AnswerVersion(in, version);
  if (in.help) return AnswerHelp(in);
  if (in.trace) TraceEveryPacket();
  if (in.json) HoldStdoutResults();
  InstallStopSignals();
  Failure failure = RunCaught(in, console);
  if (in.json && !failure.failed() && CaughtStopSignal() == 0) failure = WriteStdout(TakeHeldResult());
  if (const int signal = CaughtStopSignal(); signal != 0) return StoppedBy(signal, failure, in, console);
  if (failure.failed()) {
    console.Error(failure);
    WriteJsonError(in, static_cast<int>(failure.code), failure, nullptr);
  }
  return static_cast<int>(failure.code);
}

}  // namespace tidewren::cli
