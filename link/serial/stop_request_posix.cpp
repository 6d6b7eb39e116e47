#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "link/serial/stop_request.h"
#include "link/serial/stop_wake.h"

namespace tidewren::serial {

namespace {

std::atomic<int> g_wakeRead{-1};
std::atomic<int> g_wakeWrite{-1};

}  // namespace

void WakeWaits() {
  const int fd = g_wakeWrite.load();
  if (fd < 0) return;
  const int saved = errno;  // a handler must leave errno as it found it
  const char wake = 1;
  [[maybe_unused]] const ssize_t n = ::write(fd, &wake, 1);  // a full pipe is awake already
  errno = saved;
}

void QuietWaits() {
  const int fd = g_wakeRead.load();
  if (fd < 0) return;
  char sink[64];
  while (::read(fd, sink, sizeof sink) > 0) {
  }
}

int StopWakeDescriptor() {
  int fd = g_wakeRead.load();
  if (fd >= 0) return fd;
  int fds[2];
  if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return -1;
  g_wakeWrite.store(fds[1]);
  g_wakeRead.store(fds[0]);
  // A request made before the pipe existed wakes the next wait too.
  if (StopRequested()) WakeWaits();
  return fds[0];
}

}  // namespace tidewren::serial
