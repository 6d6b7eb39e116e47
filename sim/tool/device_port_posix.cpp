/*
 * Takes over a terminal for the emulator and gives it back on destruction. Open records in fd_ and
 * saved_ how far it got; when it fails midway it closes nothing itself and leaves that to the
 * destructor.
 */
#include "sim/tool/device_port.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tidewren::sim {

namespace {

termios DeviceLine(termios t) {
  ::cfmakeraw(&t);
  // CSIZE is a mask: the old size bits must go before CS8 is set.
  t.c_cflag &= ~(CSIZE | CSTOPB | CRTSCTS);
  t.c_cflag |= CS8 | PARENB | PARODD | CLOCAL | CREAD;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  ::cfsetispeed(&t, B2400);
  ::cfsetospeed(&t, B2400);
  return t;
}

}  // namespace

DevicePort::~DevicePort() {
  if (fd_ < 0) return;
  // found_ holds real settings only once tcgetattr has succeeded.
  if (saved_) ::tcsetattr(fd_, TCSANOW, &found_);
  ::ioctl(fd_, TIOCNXCL);
  ::close(fd_);
}

bool DevicePort::Open(const std::string& path, std::string& error) {
  // O_NONBLOCK keeps open from waiting for a carrier, since CLOCAL may not be set yet.
  fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  if (::tcgetattr(fd_, &found_) != 0) {
    error = path + " is no serial port: " + std::strerror(errno);
    return false;
  }
  saved_ = true;
  if (::ioctl(fd_, TIOCEXCL) != 0) {
    error = "cannot take " + path + " for this emulator alone: " + std::strerror(errno);
    return false;
  }
  termios wanted = DeviceLine(found_);
  if (::tcsetattr(fd_, TCSANOW, &wanted) != 0) {
    // A pseudo-terminal has no parity, and the C library reports the change
    // as failed when the kernel drops it: the line is set without.
    wanted.c_cflag &= ~(PARENB | PARODD);
    // errno still comes from the first tcsetattr; only EINVAL earns a second try.
    if (errno != EINVAL || ::tcsetattr(fd_, TCSANOW, &wanted) != 0) {
      error = "cannot set the line of " + path + ": " + std::strerror(errno);
      return false;
    }
  }
  ::tcflush(fd_, TCIOFLUSH);
  return true;
}

}  // namespace tidewren::sim
