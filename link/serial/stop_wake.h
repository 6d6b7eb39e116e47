// How a stop request reaches the serial layer's waits on each platform
// (stop_request_posix.cpp, stop_request_win32.cpp): a pipe that poll()
// watches, or an event that the waits take. For stop_request.cpp only.
#pragma once

namespace tidewren::serial {

// Makes the waits end at once. Async-signal-safe; nothing happens before the
// first wait has made the pipe or the event.
void WakeWaits();
// Lets the waits wait again (not from a signal handler).
void QuietWaits();

}  // namespace tidewren::serial
