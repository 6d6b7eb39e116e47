// Where a result goes: stdout, or a file given with --output. The commands
// that spend minutes on a download make the destination ready first, so that
// a result that could not be kept is known before anything is sent.
#pragma once

#include <string>

#include "cli/failure.h"
#include "common/atomic_file.h"

namespace tidewren::cli {

// One command's result. Prepare before the device is touched, Deliver once
// the text is there. A file's temporary is removed if the object goes
// undelivered (the command failed, or a stop signal ended it); the file the
// user named is then as it was.
class ResultOutput {
 public:
  // "" or "-": standard output, which must be open for writing. Otherwise
  // the file is made ready as common::OutputFile describes. A failure is
  // kFailed, with the hint that nothing was sent to the device.
  Failure Prepare(const std::string& path);
  // Writes the whole text and completes the file (or flushes stdout, or
  // holds the text there for the end of a --json run).
  Failure Deliver(const std::string& text);

 private:
  friend Failure WriteResult(const std::string& path, const std::string& text);
  // Prepare without the hint: WriteResult's callers have used the device.
  Failure Open(const std::string& path);

  std::string path_;
  bool toStdout_ = true;
  common::OutputFile file_;
};

// Prepare and Deliver in one, for a result that is ready at once. A result
// for stdout fails when stdout was closed when the program started: it is on
// /dev/null then, and the result would reach nobody.
Failure WriteResult(const std::string& path, const std::string& text);

// With --json, standard output carries one JSON document, written once the
// run is over, so that a failure can join the result it interrupted: after
// HoldStdoutResults, a result meant for stdout is kept instead of written,
// and TakeHeldResult hands it over ("" when none came).
void HoldStdoutResults();
std::string TakeHeldResult();

// Writes `text` on stdout and flushes it; nothing for "".
Failure WriteStdout(const std::string& text);

}  // namespace tidewren::cli
