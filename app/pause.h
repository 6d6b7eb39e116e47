// The window's own pauses, routed through one replaceable function so that
// tests on the simulated serial service can spend virtual time instead.
#pragma once

#include <functional>

namespace tidewren::app {

using PauseFunction = std::function<void(int milliseconds)>;

// Pauses the calling thread. The default sleeps for real; the window's
// thread is blocked meanwhile by design (the status bar repaints itself).
void PauseMs(int milliseconds);

// Installs another pause (an empty function restores the real sleep) and
// returns the one it replaces.
PauseFunction SetPauseFunction(PauseFunction pause);

}  // namespace tidewren::app
