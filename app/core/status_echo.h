// With TIDEWREN_PRINT_STATUS=1 in the environment, every status text the
// window shows is also written to standard output as a line "status: TEXT",
// and every line of a failure's explanation as "explanation: LINE", so that a
// test can follow the stages while it drives the window by keystrokes. The
// window's core (ModelChange) echoes what it shows, for both faces; the
// lines are written at once, unbuffered.
#pragma once

#include <functional>
#include <string>

namespace tidewren::app {

void EchoStatus(const std::string& text);
// One line for each line of the explanation; nothing for the empty text.
void EchoExplanation(const std::string& explanation);

// Turns the echo on whatever the environment says (the Qt face's
// TIDEWREN_AUTOPRESS driver prints the texts this way).
void TurnStatusEchoOn();

using EchoLineFunction = std::function<void(const std::string& line)>;
// Sends the echo's lines to `write` instead of standard output and turns the
// echo on; an empty function puts standard output back and leaves the echo
// on only as the environment or TurnStatusEchoOn asked. Returns the function
// it replaces. For tests; install it while no procedure runs.
EchoLineFunction SetEchoLineFunction(EchoLineFunction write);

// The line, with its line end, on the program's standard output
// (status_echo_posix.cpp, status_echo_win32.cpp); false when it could not be
// written whole, as when its reader has gone (`tidewren -v | head -n 1`),
// which never ends the program (no SIGPIPE). The echo then stops.
bool WriteStandardOutputLine(const std::string& line);

}  // namespace tidewren::app
