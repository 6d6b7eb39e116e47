#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "link/held_path_posix.h"
#include "link/trace_file.h"

namespace tidewren::link::trace {

void WriteAll(int fd, const char* text, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, text, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text += n;
    size -= static_cast<std::size_t>(n);
  }
}

int OpenForAppend(const char* path, const char*& reason) {
  // The output files' guard: every link on the way to the file's directory is
  // followed only under its rule, and the file is opened in the directory
  // that was checked.
  held_path::HeldEntry entry;
  if (const int refused = held_path::Hold(path, false, entry); refused != 0) {
    reason = std::strerror(refused);
    return -1;
  }
  // O_NONBLOCK: a FIFO without a reader is refused instead of blocking the open.
  const int fd = ::openat(entry.directory(), entry.name().c_str(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd < 0) {
    reason = errno == ELOOP ? "is a symbolic link" : std::strerror(errno);
    return -1;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
    ::close(fd);
    reason = "is not a regular file owned by this user";
    return -1;
  }
  return fd;
}

void CloseFile(int fd) { ::close(fd); }

}  // namespace tidewren::link::trace
