/*
 * Finds a device's driver name from the last part of its driver symlink, and falls back to
 * scanning its uevent text line by line when that link cannot be read.
 */
#include "ports/sysfs.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace tidewren::ports {

namespace {

// A uevent is a few lines of a few dozen bytes each.
constexpr std::size_t kMaxUevent = 4096;

std::string ReadUevent(const std::string& device) {
  const int fd = ::open((device + "/uevent").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return {};
  std::string text(kMaxUevent, '\0');
  ssize_t length = -1;
  do {
    length = ::read(fd, text.data(), text.size());
  } while (length < 0 && errno == EINTR);
  ::close(fd);
  text.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
  return text;
}

}  // namespace

std::string BoundDriver(const std::string& device) {
  char target[PATH_MAX];
  // readlink adds no terminating zero, so the string is built from the returned length; a target
  // ending in /drivers/ch341 gives ch341.
  const ssize_t length = ::readlink((device + "/driver").c_str(), target, sizeof target - 1);
  if (length > 0) {
    const std::string link(target, static_cast<std::size_t>(length));
    return link.substr(link.rfind('/') + 1);
  }
  const std::string uevent = ReadUevent(device);
  const std::string key = "DRIVER=";
  for (std::size_t line = 0; line < uevent.size();) {
    // A last line without a newline makes find return npos; min turns that into the text's end,
    // and the step below then ends the loop.
    const std::size_t end = std::min(uevent.find('\n', line), uevent.size());
    if (uevent.compare(line, key.size(), key) == 0) return uevent.substr(line + key.size(), end - line - key.size());
    line = end + 1;
  }
  return {};
}

}  // namespace tidewren::ports
