#include "sim/tool/pseudo_terminal.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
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

}  // namespace tidewren::sim
