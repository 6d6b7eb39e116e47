// Interrupts, terminal hang-ups, termination requests and a closed output
// pipe end tidewren-cli in good order: the handler only notes the signal and
// asks the link to stop, the exchange in progress ends at its next wait, the
// port is closed through the link (which puts its settings back and ends
// exclusive use), what was received so far is written, and the program exits
// with 128 + the signal's number.
#pragma once

namespace tidewren::cli {

// Installs the handlers for SIGINT, SIGTERM, SIGHUP and SIGPIPE.
void InstallStopSignals();

// The first of those signals that came, or 0.
int CaughtStopSignal();

// "SIGINT" and so on.
const char* StopSignalName(int signal);

}  // namespace tidewren::cli
