// The pauses of the procedures' callers (the window's computer-type change
// and tidewren-cli set-model), routed through one replaceable function so
// that tests on the simulated serial service can spend virtual time instead.
#pragma once

#include <functional>

namespace tidewren::procedures {

using PauseFunction = std::function<void(int milliseconds)>;

// Pauses the calling thread. The default sleeps for real. The window's
// procedure pauses on its worker thread, so the window's thread goes on
// painting meanwhile.
void PauseMs(int milliseconds);

// Installs another pause (an empty function restores the real sleep) and
// returns the one it replaces. Install it while no procedure runs; the
// procedure calls it on its own thread.
PauseFunction SetPauseFunction(PauseFunction pause);

}  // namespace tidewren::procedures
