// Where tidewren-cli writes: results on stdout; status texts, the progress bar
// and errors on stderr. --quiet keeps status texts and the bar off; the bar
// is drawn only when stderr is a terminal.
#pragma once

#include <string>

#include "cli/failure.h"
#include "cli/progress_bar.h"

namespace tidewren::cli {

class Console {
 public:
  Console(bool quiet, bool stderrIsTerminal);

  // One status text, one line.
  void Status(const std::string& text);
  // A failure: "tidewren-cli: message", then one "hint:" line per hint. Shown even when quiet.
  void Error(const Failure& failure);
  // A line on stderr that belongs to the result (restore's question, notes); shown even when quiet.
  void Notice(const std::string& text);

  void StartProgress(ProgressKind kind, const std::string& label, int steps = 0);
  void Progress(int value);
  void EndProgress();

 private:
  void Line(const std::string& text);

  bool quiet_;
  bool barAllowed_;
  ProgressBar bar_;
};

}  // namespace tidewren::cli
