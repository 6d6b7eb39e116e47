#include "sim/tool/pseudo_terminal.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/inotify.h>
#endif

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>

namespace tidewren::sim {

namespace {

bool MakeRaw(int fd) {
  termios t{};
  if (::tcgetattr(fd, &t) != 0) return false;
  ::cfmakeraw(&t);
  t.c_cflag |= CLOCAL | CREAD;
  ::cfsetispeed(&t, B2400);
  ::cfsetospeed(&t, B2400);
  return ::tcsetattr(fd, TCSANOW, &t) == 0;
}

bool Fail(std::string& error, const std::string& what) {
  error = what + ": " + std::strerror(errno);
  return false;
}

}  // namespace

PseudoTerminal::~PseudoTerminal() {
  if (watch_ >= 0) ::close(watch_);
  if (slave_ >= 0) ::close(slave_);
  if (master_ >= 0) ::close(master_);
}

bool PseudoTerminal::Open(std::string& error) {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master_ < 0) return Fail(error, "posix_openpt");
  if (::fcntl(master_, F_SETFD, FD_CLOEXEC) != 0) return Fail(error, "fcntl");
  if (::grantpt(master_) != 0) return Fail(error, "grantpt");
  if (::unlockpt(master_) != 0) return Fail(error, "unlockpt");
  const char* name = ::ptsname(master_);
  if (name == nullptr) return Fail(error, "ptsname");
  slavePath_ = name;
  slave_ = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave_ < 0) return Fail(error, "open " + slavePath_);
  if (!MakeRaw(slave_) || !MakeRaw(master_)) return Fail(error, "tcsetattr");
  const int flags = ::fcntl(master_, F_GETFL);
  if (flags < 0 || ::fcntl(master_, F_SETFL, flags | O_NONBLOCK) != 0) {
    return Fail(error, "fcntl");
  }
  return true;
}

#if defined(__linux__)

bool PseudoTerminal::WatchHosts(std::string& error) {
  struct stat st {};
  if (::fstat(slave_, &st) != 0) return Fail(error, "fstat " + slavePath_);
  slaveFs_ = st.st_dev;
  slaveDevice_ = st.st_rdev;
  watch_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch_ < 0) return Fail(error, "inotify_init1");
  if (::inotify_add_watch(watch_, slavePath_.c_str(), IN_OPEN | IN_CLOSE) < 0) {
    Fail(error, "inotify_add_watch " + slavePath_);
    ::close(watch_);
    watch_ = -1;
    return false;
  }
  return true;
}

// inotify merges a notice into an identical one still unread, so two closes
// may arrive as one: the notices cannot be counted and only say when to look.
// After a close, who holds the slave is looked up in /proc. Descriptors whose
// opens came after that close (among the notices read with it) are not
// counted, so exclusive mode is cleared as it would have been at the close.
void PseudoTerminal::TakeHostOpensAndCloses() {
  if (watch_ < 0) return;
  bool closed = false;
  int opensSinceClose = 0;
  alignas(inotify_event) char buffer[4096];
  ssize_t got = 0;
  while ((got = ::read(watch_, buffer, sizeof buffer)) > 0) {
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      // A lost notice may have been a close.
      if ((event->mask & (IN_CLOSE | IN_Q_OVERFLOW)) != 0) closed = true;
      if ((event->mask & IN_OPEN) != 0 && closed) ++opensSinceClose;
    }
  }
  if (closed && DescriptorsElsewhere() <= opensSinceClose) ::ioctl(slave_, TIOCNXCL);
}

int PseudoTerminal::DescriptorsElsewhere() const {
  DIR* processes = ::opendir("/proc");
  if (processes == nullptr) return 0;
  const std::string self = std::to_string(::getpid());
  int held = 0;
  while (const dirent* process = ::readdir(processes)) {
    if (std::isdigit(static_cast<unsigned char>(process->d_name[0])) == 0 || self == process->d_name) continue;
    const std::string fdDirectory = std::string("/proc/") + process->d_name + "/fd";
    DIR* descriptors = ::opendir(fdDirectory.c_str());
    if (descriptors == nullptr) continue;  // gone, or not ours to see
    while (const dirent* descriptor = ::readdir(descriptors)) {
      char target[PATH_MAX];
      const ssize_t size = ::readlinkat(::dirfd(descriptors), descriptor->d_name, target, sizeof target);
      if (size <= 0 || slavePath_.compare(0, std::string::npos, target, static_cast<std::size_t>(size)) != 0) {
        continue;
      }
      // Only a name that matches is followed: a stat of any other could wait on a stalled filesystem.
      struct stat st {};
      if (::fstatat(::dirfd(descriptors), descriptor->d_name, &st, 0) == 0 && S_ISCHR(st.st_mode) &&
          st.st_dev == slaveFs_ && st.st_rdev == slaveDevice_) {
        ++held;
      }
    }
    ::closedir(descriptors);
  }
  ::closedir(processes);
  return held;
}

#else

bool PseudoTerminal::WatchHosts(std::string& /*error*/) { return true; }

void PseudoTerminal::TakeHostOpensAndCloses() {}

int PseudoTerminal::DescriptorsElsewhere() const { return 0; }

#endif

}  // namespace tidewren::sim
