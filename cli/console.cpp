#include "cli/console.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "common/printable_text.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace tidewren::cli {

namespace {

// The bar is drawn with a carriage return and the erase-line sequence. A
// Windows console takes such sequences only in its virtual-terminal mode,
// which this switches on; where that fails (no console, as for NUL, which
// still counts as a terminal there, or an old Windows) the bar stays off.
bool TerminalTakesEscapes() {
#ifdef _WIN32
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (error == INVALID_HANDLE_VALUE || !GetConsoleMode(error, &mode)) return false;
  return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
         SetConsoleMode(error, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
#else
  return true;
#endif
}

}  // namespace

bool Console::BarAllowed(bool quiet, bool stderrIsTerminal, const char* term) {
  // A dumb terminal takes no cursor movement or line erasing: no bar at all there.
  const bool dumb = term != nullptr && std::string_view(term) == "dumb";
  return stderrIsTerminal && !quiet && !dumb;
}

Console::Console(bool quiet, bool stderrIsTerminal)
    : quiet_(quiet),
      stderrIsTerminal_(stderrIsTerminal),
      barAllowed_(BarAllowed(quiet, stderrIsTerminal, std::getenv("TERM")) && TerminalTakesEscapes()),
      bar_(stderr) {}

// Messages quote file contents, port names and device strings: each line is
// escaped whole so that none of them can steer the terminal or forge a line.
void Console::Line(const std::string& text) {
  bar_.Hide();
  std::fprintf(stderr, "%s\n", common::PrintableText(text).c_str());
  std::fflush(stderr);
  bar_.Redraw();
}

void Console::Status(const std::string& text) {
  if (!quiet_) Line(text);
}

void Console::LinkStatus(const std::string& text) {
  static constexpr std::string_view kFailedOpen = "Unable to Open CommPort";
  if (stderrIsTerminal_ && text == kFailedOpen) return;
  Status(text);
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
