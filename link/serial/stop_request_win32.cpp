/*
 * Mirrors the stop request in a manual-reset event, which stays signalled for later waits until
 * QuietWaits resets it; before StopWakeEvent has made it, waking and quieting do nothing.
 */
#include <windows.h>

#include <atomic>

#include "link/serial/stop_request.h"
#include "link/serial/stop_wake.h"

namespace tidewren::serial {

namespace {

std::atomic<HANDLE> g_wakeEvent{nullptr};

}  // namespace

void WakeWaits() {
  if (HANDLE event = g_wakeEvent.load()) SetEvent(event);
}

void QuietWaits() {
  if (HANDLE event = g_wakeEvent.load()) ResetEvent(event);
}

void* StopWakeEvent() {
  HANDLE event = g_wakeEvent.load();
  if (event != nullptr) return event;
  event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  g_wakeEvent.store(event);
  // A request made earlier found no event to signal, so it is signalled here.
  if (StopRequested()) WakeWaits();
  return event;
}

}  // namespace tidewren::serial
