// A process-wide request to stop the exchange in progress. It may be made
// from a signal handler: setting it costs one atomic store and, on POSIX, one
// write to a pipe that every wait of the serial layer watches, so a wait
// ends at once instead of running out its timeout. While it stands, reads
// and writes fail at once with EINTR and pauses return early.
#pragma once

namespace tidewren::serial {

// Async-signal-safe.
void RequestStop();
// Withdraws the request (not from a signal handler).
void ClearStop();
// Async-signal-safe.
bool StopRequested();

#ifdef _WIN32
// A manual-reset event that is signalled while a stop is requested, for
// waits; made on first use, never from a handler.
void* StopWakeEvent();
#else
// A descriptor that is readable while a stop is requested, for poll();
// made on first use, so call it before waiting, never from a handler.
// -1 when no pipe could be made (the request is then seen between waits).
int StopWakeDescriptor();
#endif

}  // namespace tidewren::serial
