// The serial service on POSIX systems: termios for the line, ioctls for the
// modem lines, poll() on a monotonic deadline for both read timeout regimes.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <map>

#include "link/serial/serial_port.h"
#include "link/serial/stop_request.h"
#include "link/serial/termios_settings_posix.h"

namespace tidewren::serial {

namespace {

std::int64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

constexpr std::int64_t kNsPerSecond = 1'000'000'000;

std::int64_t MonotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * kNsPerSecond + ts.tv_nsec;
}

// Sleeps until the monotonic clock reaches untilNs, or a stop is requested.
void SleepUntil(std::int64_t untilNs) {
  const int wake = StopWakeDescriptor();
  while (!StopRequested()) {
    const std::int64_t left = untilNs - MonotonicNs();
    if (left <= 0) return;
    const timespec nap{static_cast<time_t>(left / kNsPerSecond), static_cast<long>(left % kNsPerSecond)};
    if (wake >= 0) {
      pollfd p{wake, POLLIN, 0};
      ::ppoll(&p, 1, &nap, nullptr);
    } else {
      ::nanosleep(&nap, nullptr);
    }
  }
}

// Polls the port together with the stop pipe; a stop shows as EINTR.
int PollPort(pollfd& port, int timeoutMs) {
  if (StopRequested()) {
    errno = EINTR;
    return -1;
  }
  pollfd fds[2] = {port, {StopWakeDescriptor(), POLLIN, 0}};
  const int r = ::poll(fds, fds[1].fd >= 0 ? 2 : 1, timeoutMs);
  port.revents = fds[0].revents;
  if (r > 0 && port.revents == 0) {  // only the stop pipe woke
    errno = EINTR;
    return -1;
  }
  return r;
}

// A device without modem lines (a pseudo-terminal, some adapters) refuses
// the modem ioctls with these codes; that is a line without RTS/DTR/DSR.
bool NoModemLines(int error) { return error == ENOTTY || error == EINVAL; }

// A pseudo-terminal has no parity: the kernel drops PARENB and the C library
// then reports the whole change as failed although the rest took effect.
bool IsPseudoTerminal(int fd) {
#if defined(__linux__)
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  const unsigned int majorNumber = major(st.st_rdev);
  return majorNumber >= 136 && majorNumber <= 143;  // Unix98 pty slaves
#else
  (void)fd;
  return false;
#endif
}

// True when a pseudo-terminal took every setting but the parity.
bool AppliedButParity(int fd, const termios& wanted) {
  if (errno != EINVAL || !IsPseudoTerminal(fd)) return false;
  termios now{};
  if (::tcgetattr(fd, &now) != 0) return false;
  const tcflag_t parity = PARENB | PARODD;
  return (now.c_cflag & ~parity) == (wanted.c_cflag & ~parity) && now.c_iflag == wanted.c_iflag &&
         now.c_lflag == wanted.c_lflag && now.c_oflag == wanted.c_oflag &&
         cfgetospeed(&now) == cfgetospeed(&wanted);
}

// What the serial service keeps beside the terminal settings.
struct PortExtras {
  termios foundAtOpen{};
  bool hasTermios = false;
  Timeouts timeouts;
  LineSettings shadow;  // fields with no termios counterpart
  bool modemLines = true;
};

class PosixBackend final : public Backend {
 public:
  Handle Open(const char* name) override;
  bool GetSettings(Handle port, LineSettings& settings) override;
  bool SetSettings(Handle port, const LineSettings& settings) override;
  bool GetTimeouts(Handle port, Timeouts& timeouts) override;
  bool SetTimeouts(Handle port, const Timeouts& timeouts) override;
  bool SetQueueSizes(Handle port, std::uint32_t input, std::uint32_t output) override;
  bool Purge(Handle port) override;
  bool ClearErrors(Handle port) override;
  bool InputWaiting(Handle port, std::uint32_t& count) override;
  bool Write(Handle port, const std::uint8_t* bytes, std::uint32_t count,
             std::uint32_t& written) override;
  bool Read(Handle port, std::uint8_t* bytes, std::uint32_t count, std::uint32_t& got) override;
  bool Close(Handle port) override;
  std::uint32_t LastError() const override { return lastError_; }
  void Pause(std::int32_t milliseconds) override;
  std::int64_t NowNs() const override { return MonotonicNs(); }

 private:
  bool Fail(int error) {
    lastError_ = static_cast<std::uint32_t>(error);
    return false;
  }
  PortExtras* ExtrasOf(Handle port);
  bool ReadModemLines(int fd, PortExtras& extras, int& lines);
  bool SetModemLine(int fd, PortExtras& extras, int line, bool raised);
  // Reads what is waiting; false on a failure or a line that went away.
  bool ReadWaiting(int fd, std::uint8_t* bytes, std::uint32_t count, std::uint32_t& got);
  // Waits for input until deadlineMs (-1: no deadline). 1: input, 0: timed out, -1: failure.
  int WaitForInput(int fd, std::int64_t deadlineMs, bool& hungUp);
  // Sleeps while the line brings all but the last of `remaining` bytes, so a
  // long reply wakes the caller twice instead of once a byte.
  void AwaitLineTime(const PortExtras& extras, std::uint32_t remaining, std::int64_t deadlineMs);
  // Reads after a wait; a hang-up that brings no byte is a failure, never a spin.
  bool ReadAfterWait(int fd, bool hungUp, std::uint8_t* bytes, std::uint32_t count,
                     std::uint32_t& got);

  std::map<int, PortExtras> ports_;
  std::uint32_t lastError_ = 0;
};

PortExtras* PosixBackend::ExtrasOf(Handle port) {
  auto it = ports_.find(static_cast<int>(port));
  if (it == ports_.end()) {
    lastError_ = EBADF;
    return nullptr;
  }
  return &it->second;
}

Handle PosixBackend::Open(const char* name) {
  if (name == nullptr || *name == '\0') {
    Fail(ENOENT);
    return kNoPort;
  }
  int fd = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    Fail(errno);
    return kNoPort;
  }
  // No sharing: a second opener of a held port fails.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int error = errno == EWOULDBLOCK ? EBUSY : errno;
    ::close(fd);
    Fail(error);
    return kNoPort;
  }
  ::ioctl(fd, TIOCEXCL);  // refused by non-terminals; the lock above still holds
  PortExtras extras;
  extras.hasTermios = ::tcgetattr(fd, &extras.foundAtOpen) == 0;
  extras.shadow.fBinary = true;
  extras.shadow.fTXContinueOnXoff = true;
  ports_[fd] = extras;
  return fd;
}

bool PosixBackend::ReadModemLines(int fd, PortExtras& extras, int& lines) {
  lines = 0;
  if (!extras.modemLines) return true;
  if (::ioctl(fd, TIOCMGET, &lines) == 0) return true;
  if (NoModemLines(errno)) {
    extras.modemLines = false;
    lines = 0;
    return true;
  }
  return Fail(errno);
}

bool PosixBackend::SetModemLine(int fd, PortExtras& extras, int line, bool raised) {
  if (!extras.modemLines) return true;
  if (::ioctl(fd, raised ? TIOCMBIS : TIOCMBIC, &line) == 0) return true;
  if (NoModemLines(errno)) {
    extras.modemLines = false;
    return true;
  }
  return Fail(errno);
}

bool PosixBackend::GetSettings(Handle port, LineSettings& s) {
  PortExtras* extras = ExtrasOf(port);
  if (!extras) return false;
  const int fd = static_cast<int>(port);
  termios t{};
  if (::tcgetattr(fd, &t) != 0) return Fail(errno);
  int lines = 0;
  if (!ReadModemLines(fd, *extras, lines)) return false;
  s = extras->shadow;
  ReadTermios(t, s);
  if (extras->modemLines) {
    s.fDtrControl = (lines & TIOCM_DTR) ? kDtrEnable : kDtrDisable;
    s.fRtsControl = (lines & TIOCM_RTS) ? kRtsEnable : kRtsDisable;
  }
  return true;
}

bool PosixBackend::SetSettings(Handle port, const LineSettings& s) {
  PortExtras* extras = ExtrasOf(port);
  if (!extras) return false;
  const int fd = static_cast<int>(port);
  termios t{};
  if (::tcgetattr(fd, &t) != 0) return Fail(errno);
  if (!ApplyToTermios(s, t)) return Fail(EINVAL);
  if (::tcsetattr(fd, TCSANOW, &t) != 0 && !AppliedButParity(fd, t)) return Fail(errno);

  // Input that came while DSR sensitivity was on and DSR low (an echoing
  // cable holds DSR low while the host transmits) is discarded before the
  // line turns back to receive.
  if (extras->shadow.fDsrSensitivity && !s.fDsrSensitivity) {
    int lines = 0;
    if (!ReadModemLines(fd, *extras, lines)) return false;
    if (extras->modemLines && !(lines & TIOCM_DSR)) ::tcflush(fd, TCIFLUSH);
  }
  if (!SetModemLine(fd, *extras, TIOCM_DTR, s.fDtrControl == kDtrEnable)) return false;
  if (!SetModemLine(fd, *extras, TIOCM_RTS, s.fRtsControl == kRtsEnable)) return false;
  extras->shadow = s;
  return true;
}

bool PosixBackend::GetTimeouts(Handle port, Timeouts& timeouts) {
  PortExtras* extras = ExtrasOf(port);
  if (!extras) return false;
  timeouts = extras->timeouts;
  return true;
}

bool PosixBackend::SetTimeouts(Handle port, const Timeouts& timeouts) {
  PortExtras* extras = ExtrasOf(port);
  if (!extras) return false;
  extras->timeouts = timeouts;
  return true;
}

bool PosixBackend::SetQueueSizes(Handle port, std::uint32_t, std::uint32_t) {
  // The kernel's tty buffers are larger than the link ever needs.
  return ExtrasOf(port) != nullptr;
}

bool PosixBackend::Purge(Handle port) {
  if (!ExtrasOf(port)) return false;
  if (::tcflush(static_cast<int>(port), TCIOFLUSH) != 0) return Fail(errno);
  return true;
}

bool PosixBackend::ClearErrors(Handle port) { return ExtrasOf(port) != nullptr; }

bool PosixBackend::InputWaiting(Handle port, std::uint32_t& count) {
  count = 0;
  PortExtras* extras = ExtrasOf(port);
  if (!extras) return false;
  const int fd = static_cast<int>(port);
  // While DSR sensitivity is on and DSR low, what came in is dropped when the
  // line turns back to receive (SetSettings): it is not input.
  if (extras->shadow.fDsrSensitivity) {
    int lines = 0;
    if (!ReadModemLines(fd, *extras, lines)) return false;
    if (extras->modemLines && !(lines & TIOCM_DSR)) return true;
  }
  int waiting = 0;
  if (::ioctl(fd, FIONREAD, &waiting) != 0) return Fail(errno);
  count = static_cast<std::uint32_t>(std::max(waiting, 0));
  return true;
}

bool PosixBackend::Write(Handle port, const std::uint8_t* bytes, std::uint32_t count,
                         std::uint32_t& written) {
  written = 0;
  if (!ExtrasOf(port)) return false;
  if (StopRequested()) return Fail(EINTR);
  const int fd = static_cast<int>(port);
  // Without write timeouts a write waits until the bytes are taken; bound the
  // wait generously so a stalled line cannot hold the caller for ever.
  const std::int64_t deadline = NowMs() + 1000 + 10 * static_cast<std::int64_t>(count);
  while (written < count) {
    ssize_t n = ::write(fd, bytes + written, count - written);
    if (n > 0) {
      written += static_cast<std::uint32_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR && !StopRequested()) continue;
    if (n < 0 && errno != EAGAIN) return Fail(errno);
    const std::int64_t left = deadline - NowMs();
    if (left <= 0) return true;  // short: the caller sees the count
    pollfd p{fd, POLLOUT, 0};
    int r = PollPort(p, static_cast<int>(left));
    if (r < 0 && (errno != EINTR || StopRequested())) return Fail(errno);
    if (r > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL))) return Fail(EIO);
  }
  // Return once the bytes have left, as the line direction turns after the pause.
  while (::tcdrain(fd) != 0 && errno == EINTR) {
    if (StopRequested()) return Fail(EINTR);
  }
  return true;
}

bool PosixBackend::ReadWaiting(int fd, std::uint8_t* bytes, std::uint32_t count,
                               std::uint32_t& got) {
  while (got < count) {
    ssize_t n = ::read(fd, bytes + got, count - got);
    if (n > 0) {
      got += static_cast<std::uint32_t>(n);
      continue;
    }
    if (n == 0) return Fail(EIO);  // the line hung up
    if (errno == EINTR) continue;
    if (errno == EAGAIN) return true;
    return Fail(errno);
  }
  return true;
}

int PosixBackend::WaitForInput(int fd, std::int64_t deadlineMs, bool& hungUp) {
  hungUp = false;
  for (;;) {
    int wait = -1;
    if (deadlineMs >= 0) {
      const std::int64_t left = deadlineMs - NowMs();
      if (left <= 0) return 0;
      wait = static_cast<int>(std::min<std::int64_t>(left, 1 << 30));
    }
    pollfd p{fd, POLLIN, 0};
    int r = PollPort(p, wait);
    if (r < 0) {
      if (errno == EINTR && !StopRequested()) continue;
      Fail(errno);
      return -1;
    }
    if (r == 0) continue;  // re-check the deadline
    if (p.revents & POLLNVAL) {
      Fail(EBADF);
      return -1;
    }
    // Data, or a hang-up / error that the next read turns into its system code.
    hungUp = (p.revents & (POLLHUP | POLLERR)) != 0;
    return 1;
  }
}

bool PosixBackend::ReadAfterWait(int fd, bool hungUp, std::uint8_t* bytes, std::uint32_t count,
                                 std::uint32_t& got) {
  const std::uint32_t before = got;
  if (!ReadWaiting(fd, bytes, count, got)) return false;
  if (hungUp && got == before) return Fail(EIO);
  return true;
}

bool PosixBackend::Read(Handle port, std::uint8_t* bytes, std::uint32_t count,
                        std::uint32_t& got) {
  got = 0;
  PortExtras* extras = ExtrasOf(port);
  if (!extras) return false;
  if (StopRequested()) return Fail(EINTR);
  const int fd = static_cast<int>(port);
  const Timeouts t = extras->timeouts;
  const std::int64_t start = NowMs();
  if (!ReadWaiting(fd, bytes, count, got)) return false;

  switch (RegimeOf(t)) {
    case ReadRegime::kImmediate:
      return true;
    case ReadRegime::kFirstByte: {
      if (got > 0) return true;
      bool hungUp = false;
      int r = WaitForInput(fd, start + t.ReadTotalTimeoutConstant, hungUp);
      if (r < 0) return false;
      return r == 0 || ReadAfterWait(fd, hungUp, bytes, count, got);
    }
    case ReadRegime::kTotal: {
      const std::int64_t total = static_cast<std::int64_t>(t.ReadTotalTimeoutConstant) +
                                 static_cast<std::int64_t>(t.ReadTotalTimeoutMultiplier) * count;
      const std::int64_t interval = t.ReadIntervalTimeout;
      std::int64_t lastByteAt = NowMs();
      while (got < count) {
        std::int64_t deadline = total > 0 ? start + total : -1;
        if (got > 0 && interval > 0) {
          const std::int64_t gap = lastByteAt + interval;
          deadline = deadline < 0 ? gap : std::min(deadline, gap);
        }
        bool hungUp = false;
        int r = WaitForInput(fd, deadline, hungUp);
        if (r < 0) return false;
        if (r == 0) return true;
        const std::uint32_t before = got;
        if (!ReadAfterWait(fd, hungUp, bytes, count, got)) return false;
        if (got > before) lastByteAt = NowMs();
        if (got < count && interval == 0) AwaitLineTime(*extras, count - got, deadline);
      }
      return true;
    }
  }
  return true;
}

void PosixBackend::AwaitLineTime(const PortExtras& extras, std::uint32_t remaining,
                                 std::int64_t deadlineMs) {
  const LineSettings& s = extras.shadow;
  if (s.BaudRate == 0 || remaining < 2) return;
  const std::int64_t bits = 1 + s.ByteSize + (s.Parity != kNoParity ? 1 : 0) +
                            (s.StopBits == kTwoStopBits ? 2 : 1);
  // All but the last of the bytes still to come, at the line's speed.
  std::int64_t waitUs = bits * 1'000'000LL * (remaining - 1) / s.BaudRate;
  if (deadlineMs >= 0) waitUs = std::min(waitUs, (deadlineMs - NowMs()) * 1000);
  if (waitUs < 2000) return;
  SleepUntil(MonotonicNs() + waitUs * 1000);
}

bool PosixBackend::Close(Handle port) {
  PortExtras* extras = ExtrasOf(port);
  if (!extras) return false;
  const int fd = static_cast<int>(port);
  // Leave the terminal as it was found, and open to the next opener.
  if (extras->hasTermios) ::tcsetattr(fd, TCSANOW, &extras->foundAtOpen);
  ::ioctl(fd, TIOCNXCL);
  ports_.erase(fd);
  if (::close(fd) != 0 && errno != EINTR) return Fail(errno);
  return true;
}

void PosixBackend::Pause(std::int32_t milliseconds) {
  if (milliseconds <= 0) return;
  SleepUntil(MonotonicNs() + static_cast<std::int64_t>(milliseconds) * 1'000'000);
}

}  // namespace

Backend& OperatingSystemBackend() {
  static PosixBackend backend;
  return backend;
}

}  // namespace tidewren::serial
