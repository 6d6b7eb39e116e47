#include "sim/tool/real_time_server.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace tidewren::sim {

namespace {

// While the master reports a hangup it cannot be waited on; look again this often.
constexpr std::int64_t kHangupRecheckNs = Milliseconds(100);

std::int64_t MonotonicNs() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000LL + ts.tv_nsec;
}

timespec ToTimespec(std::int64_t ns) {
  return timespec{static_cast<time_t>(ns / 1'000'000'000LL), static_cast<long>(ns % 1'000'000'000LL)};
}

}  // namespace

RealTimeServer::RealTimeServer(Device& device, HostLine& terminal)
    : device_(device), terminal_(terminal), master_(terminal.Fd()), epochNs_(MonotonicNs()) {}

std::int64_t RealTimeServer::NowNs() const { return MonotonicNs() - epochNs_; }

bool RealTimeServer::Run(const volatile std::sig_atomic_t& stop, const sigset_t& waitMask,
                         std::string& error) {
  while (stop == 0) {
    SendDue();
    bool readable = false;
    bool watched = false;
    if (!Wait(waitMask, readable, watched, error)) return false;
    // Opens and closes first: a close that came before a host's bytes is
    // dealt with before they are (ppoll reports both in the same turn).
    if (watched) terminal_.TakeHostOpensAndCloses();
    if (readable && !ReadHost(error)) return false;
  }
  return true;
}

bool RealTimeServer::Wait(const sigset_t& waitMask, bool& readable, bool& watched, std::string& error) {
  const auto next = device_.NextByteTime();
  std::int64_t waitNs = next ? std::max<std::int64_t>(*next - NowNs(), 0) : -1;
  if (hangup_) waitNs = waitNs < 0 ? kHangupRecheckNs : std::min(waitNs, kHangupRecheckNs);
  const timespec timeout = ToTimespec(std::max<std::int64_t>(waitNs, 0));
  // A negative descriptor is left out: the master while it reports a hangup, and a missing watch.
  pollfd fds[2] = {{hangup_ ? -1 : master_, POLLIN, 0}, {terminal_.HostWatchFd(), POLLIN, 0}};
  const int ready = ::ppoll(fds, 2, waitNs < 0 ? nullptr : &timeout, &waitMask);
  if (ready < 0) {
    if (errno == EINTR) return true;
    error = std::string("ppoll: ") + std::strerror(errno);
    return false;
  }
  hangup_ = false;
  watched = (fds[1].revents & POLLIN) != 0;
  if ((fds[0].revents & POLLIN) != 0) {
    readable = true;
  } else if ((fds[0].revents & (POLLHUP | POLLERR)) != 0) {
    hangup_ = true;
  }
  return true;
}

bool RealTimeServer::ReadHost(std::string& error) {
  std::uint8_t buffer[256];
  const ssize_t got = ::read(master_, buffer, sizeof buffer);
  if (got <= 0) {
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) return true;
    if (got == 0 || errno == EIO) {  // nobody holds the far end at the moment
      hangup_ = true;
      return true;
    }
    error = std::string("read: ") + std::strerror(errno);
    return false;
  }
  const std::int64_t now = NowNs();
  for (ssize_t i = 0; i < got; ++i) {
    lastHostByteNs_ = std::max(now, lastHostByteNs_ + kByteTimeNs);
    device_.HostByte(lastHostByteNs_, buffer[i]);
  }
  return true;
}

void RealTimeServer::SendDue() {
  const std::int64_t now = NowNs();
  std::vector<std::uint8_t> due;
  while (true) {
    const auto next = device_.NextByteTime();
    if (!next || *next > now) break;
    due.push_back(device_.TakeByte()->value);
  }
  if (due.empty()) return;
  // What the terminal does not take is lost, as it would be on a line nobody reads.
  [[maybe_unused]] const ssize_t written = ::write(master_, due.data(), due.size());
}

}  // namespace tidewren::sim
