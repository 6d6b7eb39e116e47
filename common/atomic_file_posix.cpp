#include "common/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <random>

namespace tidewren::common {

namespace {

// How often a fresh name is tried when the one chosen exists already.
constexpr int kNameAttempts = 100;

// Opens a new file beside `path`, named ".<name>.<random>.tmp". O_EXCL makes
// the open fail on any existing entry, a symlink included, and O_NOFOLLOW
// keeps it that way for a dangling one; mode 0666 lets the kernel apply the
// umask (and a default ACL), as for any newly created file.
int CreateTemporary(const std::string& path, std::string& temporary) {
  const std::size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::random_device entropy;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::uint64_t tag = (static_cast<std::uint64_t>(entropy()) << 32) | entropy();
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", static_cast<unsigned long long>(tag));
    temporary = directory + "." + name + suffix;
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

bool WriteAll(int fd, std::string_view contents) {
  while (!contents.empty()) {
    const ssize_t n = ::write(fd, contents.data(), contents.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    contents.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

int WriteFileAtomically(const std::string& path, std::string_view contents) {
  std::string temporary;
  const int fd = CreateTemporary(path, temporary);
  if (fd < 0) return errno;
  int error = 0;
  if (!WriteAll(fd, contents) || ::fsync(fd) != 0) error = errno;
  // A failed close can mean lost data (on NFS, for one): it counts.
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) ::unlink(temporary.c_str());
  return error;
}

}  // namespace tidewren::common
