#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "app/core/status_echo.h"

namespace tidewren::app {

namespace {

bool Pending(int signal) {
  sigset_t pending;
  return ::sigpending(&pending) == 0 && ::sigismember(&pending, signal) == 1;
}

bool WriteAll(const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

// A reader that has gone makes the write raise SIGPIPE, whose default ends
// the process: it is held back for this thread while the line is written,
// and the one this write raised is taken away before it is let through.
bool WriteStandardOutputLine(const std::string& line) {
  sigset_t pipe;
  sigset_t previous;
  ::sigemptyset(&pipe);
  ::sigaddset(&pipe, SIGPIPE);
  const bool pendingBefore = Pending(SIGPIPE);
  ::pthread_sigmask(SIG_BLOCK, &pipe, &previous);
  const bool written = WriteAll(line + "\n");
  const int error = errno;
  if (!written && error == EPIPE && !pendingBefore) {
    const timespec none{};
    ::sigtimedwait(&pipe, nullptr, &none);
  }
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return written;
}

}  // namespace tidewren::app
