// Where tidewren-cli writes: results on stdout; status texts, the progress bar
// and errors on stderr. --quiet keeps status texts and the bar off; the bar
// is drawn only when stderr is a terminal that is not TERM=dumb, so that its
// escape codes never reach a file, a pipe or a terminal that cannot take them.
#pragma once

#include <string>

#include "cli/failure.h"
#include "cli/progress_bar.h"

namespace tidewren::cli {

class Console {
 public:
  // Reads TERM from the environment.
  Console(bool quiet, bool stderrIsTerminal);

  // Whether the progress bar is drawn, given --quiet, whether stderr is a
  // terminal and the value of TERM (nullptr when not set).
  static bool BarAllowed(bool quiet, bool stderrIsTerminal, const char* term);

  // One status text, one line.
  void Status(const std::string& text);
  // A status text of the link's or the model change's, one line; on a
  // terminal, the failed open's "Unable to Open CommPort" is left out: the
  // error line that always follows it ("Can't Open Com Port: PORT: reason")
  // tells the same event with its cause. A file or a pipe gets every text.
  void LinkStatus(const std::string& text);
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
  bool stderrIsTerminal_;
  bool barAllowed_;
  ProgressBar bar_;
};

}  // namespace tidewren::cli
