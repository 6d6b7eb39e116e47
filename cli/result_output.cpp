/*
 * Takes a command's result to standard output or to a file and reports what stands in the way as a
 * Failure. Open chooses and checks the destination and Deliver writes to it, so Open or Prepare
 * has to come first. Text for standard output goes through WriteStdout at once, unless
 * HoldStdoutResults was called: then it waits in g_held, which the whole process shares, until
 * TakeHeldResult fetches it.
 */
#include "cli/result_output.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>
#include <utility>

#include "common/standard_descriptors.h"
#include "common/system_error_text.h"

namespace tidewren::cli {

namespace {

// `error`: errno after the C library failed, or what common::OutputFile
// returned (on Windows a Win32 code).
Failure CannotWrite(const std::string& what, int error) {
  return {ExitCode::kFailed, "cannot write " + what + ": " + common::SystemErrorText(static_cast<unsigned>(error)), {}};
}

// Why standard output cannot take a result, or "".
std::string StdoutUnusable() {
  if (common::StandardDescriptorsAtStart().outputWasClosed) return "standard output is closed";
#ifndef _WIN32
  const int flags = ::fcntl(STDOUT_FILENO, F_GETFL);
  // F_GETFL fails on a descriptor that is not open, which also catches one closed after the
  // program started.
  if (flags < 0) return "standard output is closed";
  // The access mode is a value inside the flags, not a bit of its own, so O_ACCMODE has to mask it
  // out before the comparison.
  if ((flags & O_ACCMODE) == O_RDONLY) return "standard output is open for reading only";
#endif
  return "";
}

// The result held for the end of a --json run.
struct HeldResult {
  bool holding = false;
  std::string text;
};

HeldResult g_held;

}  // namespace

Failure ResultOutput::Open(const std::string& path) {
  path_ = path;
  toStdout_ = path.empty() || path == "-";
  if (toStdout_) {
    if (const std::string why = StdoutUnusable(); !why.empty()) {
      return {ExitCode::kFailed, "cannot write the result: " + why, {}};
    }
    return {};
  }
  if (const int error = file_.Open(path); error != 0) {
    Failure failure = CannotWrite(path, error);
    if (error == common::kIsADirectory) failure.hints.push_back("--output takes the name of a file, not of a directory");
    return failure;
  }
  return {};
}

Failure ResultOutput::Prepare(const std::string& path) {
  Failure failure = Open(path);
  if (failure.failed()) failure.hints.push_back("nothing was sent to the dive computer");
  return failure;
}

Failure ResultOutput::Deliver(const std::string& text) {
  if (toStdout_) {
    if (!g_held.holding) return WriteStdout(text);
    // A later result replaces an earlier one that was not fetched, so at most one is held at a
    // time.
    g_held.text = text;
    return {};
  }
  // Commit runs only if Write returned 0. Both leave their code in the same variable, so the
  // message tells of the step that failed.
  if (int error = file_.Write(text); error != 0 || (error = file_.Commit()) != 0) return CannotWrite(path_, error);
  return {};
}

Failure WriteResult(const std::string& path, const std::string& text) {
  ResultOutput output;
  if (Failure failure = output.Open(path); failure.failed()) return failure;
  return output.Deliver(text);
}

void HoldStdoutResults() { g_held.holding = true; }

// Empties the held text, so a second call returns "", but leaves holding on: later results for
// standard output are still kept.
std::string TakeHeldResult() { return std::exchange(g_held.text, std::string()); }

Failure WriteStdout(const std::string& text) {
  // Leaving before the check lets a run with nothing to print succeed even when standard output is
  // closed.
  if (text.empty()) return {};
  if (const std::string why = StdoutUnusable(); !why.empty()) {
    return {ExitCode::kFailed, "cannot write the result: " + why, {}};
  }
  // fwrite may only fill the C library's buffer, so an error such as a full disk can first show at
  // fflush; both have to succeed.
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    return CannotWrite("the result", errno);
  }
  return {};
}

}  // namespace tidewren::cli
