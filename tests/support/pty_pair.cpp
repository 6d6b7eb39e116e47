/*
 * Plays the device end of a serial line: the constructor readies a pseudo-terminal, tests exchange
 * bytes through its master descriptor, and HangUp, also run by the destructor, closes it.
 */
#include "tests/support/pty_pair.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace tidewren::testing {

PtyPair::PtyPair() {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
    throw std::runtime_error("no pseudo-terminal");
  }
  termios t{};
  tcgetattr(master_, &t);
  // Raw mode stops echo, line buffering and newline translation, so binary bytes pass unchanged.
  cfmakeraw(&t);
  tcsetattr(master_, TCSANOW, &t);
  path_ = ptsname(master_);
}

PtyPair::~PtyPair() { HangUp(); }

void PtyPair::DeviceWrite(const std::vector<std::uint8_t>& bytes) {
  if (::write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    throw std::runtime_error("device write failed");
  }
}

std::vector<std::uint8_t> PtyPair::DeviceRead(std::size_t count, int timeoutMs) {
  std::vector<std::uint8_t> out;
  // One deadline covers the whole call, so trickling bytes cannot stretch the wait; on timeout or
  // hang-up the result is shorter than count.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (out.size() < count) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    if (left <= 0) break;
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) break;
    std::uint8_t buf[256];
    ssize_t n = ::read(master_, buf, std::min(sizeof buf, count - out.size()));
    if (n <= 0) break;
    out.insert(out.end(), buf, buf + n);
  }
  return out;
}

void PtyPair::HangUp() {
  if (master_ >= 0) ::close(master_);
  // Makes a second HangUp, such as the destructor's, do nothing.
  master_ = -1;
}

}  // namespace tidewren::testing
