#include "link/serial/stop_request.h"

#include <atomic>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace tidewren::serial {

namespace {
std::atomic<int> g_stop{0};
static_assert(std::atomic<int>::is_always_lock_free, "used from signal handlers");

#ifdef _WIN32
std::atomic<HANDLE> g_wakeEvent{nullptr};
#else
std::atomic<int> g_wakeRead{-1};
std::atomic<int> g_wakeWrite{-1};

void DrainWakePipe() {
  const int fd = g_wakeRead.load();
  if (fd < 0) return;
  char sink[64];
  while (::read(fd, sink, sizeof sink) > 0) {
  }
}
#endif
}  // namespace

void RequestStop() {
  g_stop.store(1);
#ifdef _WIN32
  if (HANDLE event = g_wakeEvent.load()) SetEvent(event);
#else
  const int fd = g_wakeWrite.load();
  if (fd >= 0) {
    const int saved = errno;  // a handler must leave errno as it found it
    const char wake = 1;
    [[maybe_unused]] const ssize_t n = ::write(fd, &wake, 1);  // a full pipe is awake already
    errno = saved;
  }
#endif
}

void ClearStop() {
  g_stop.store(0);
#ifdef _WIN32
  if (HANDLE event = g_wakeEvent.load()) ResetEvent(event);
#else
  DrainWakePipe();
#endif
}

bool StopRequested() { return g_stop.load() != 0; }

#ifdef _WIN32
void* StopWakeEvent() {
  HANDLE event = g_wakeEvent.load();
  if (event != nullptr) return event;
  event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  g_wakeEvent.store(event);
  if (StopRequested()) RequestStop();
  return event;
}
#else
int StopWakeDescriptor() {
  int fd = g_wakeRead.load();
  if (fd >= 0) return fd;
  int fds[2];
  if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return -1;
  g_wakeWrite.store(fds[1]);
  g_wakeRead.store(fds[0]);
  // A request made before the pipe existed wakes the next wait too.
  if (StopRequested()) RequestStop();
  return fds[0];
}
#endif

}  // namespace tidewren::serial
