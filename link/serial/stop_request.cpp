/*
 * Keeps the stop request as one atomic flag, set before the waits are woken, so a wait that wakes
 * finds it standing.
 */
#include "link/serial/stop_request.h"

#include <atomic>

#include "link/serial/stop_wake.h"

namespace tidewren::serial {

namespace {
std::atomic<int> g_stop{0};
static_assert(std::atomic<int>::is_always_lock_free, "used from signal handlers");
}  // namespace

void RequestStop() {
  g_stop.store(1);
  WakeWaits();
}

void ClearStop() {
  g_stop.store(0);
  QuietWaits();
}

bool StopRequested() { return g_stop.load() != 0; }

}  // namespace tidewren::serial
