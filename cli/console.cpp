#include "cli/console.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace tidewren::cli {

bool Console::BarAllowed(bool quiet, bool stderrIsTerminal, const char* term) {
  // A dumb terminal takes no cursor movement or line erasing: no bar at all there.
  const bool dumb = term != nullptr && std::string_view(term) == "dumb";
  return stderrIsTerminal && !quiet && !dumb;
}

Console::Console(bool quiet, bool stderrIsTerminal)
    : quiet_(quiet), barAllowed_(BarAllowed(quiet, stderrIsTerminal, std::getenv("TERM"))), bar_(stderr) {}

void Console::Line(const std::string& text) {
  bar_.Hide();
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
  bar_.Redraw();
}

void Console::Status(const std::string& text) {
  if (!quiet_) Line(text);
}

void Console::Notice(const std::string& text) { Line(text); }

void Console::Error(const Failure& failure) {
  Line("tidewren-cli: " + failure.message);
  for (const std::string& hint : failure.hints) Line("hint: " + hint);
}

void Console::StartProgress(ProgressKind kind, const std::string& label, int steps) {
  if (barAllowed_) bar_.Start(kind, label, steps);
}

void Console::Progress(int value) { bar_.Update(value); }

void Console::EndProgress() { bar_.Finish(); }

}  // namespace tidewren::cli
