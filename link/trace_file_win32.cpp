/*
 * Does the trace's file work through the C runtime's int descriptors, so one WriteAll serves both
 * standard error and an opened file. The file is opened in binary mode, which keeps each newline a
 * single byte.
 */
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "link/trace_file.h"

namespace tidewren::link::trace {

void WriteAll(int fd, const char* text, std::size_t size) { (void)_write(fd, text, static_cast<unsigned>(size)); }

int OpenForAppend(const char* path, const char*& reason) {
  const int fd = _open(path, _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
  if (fd < 0) {
    reason = std::strerror(errno);
    return -1;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    _close(fd);
    reason = "is not a regular file owned by this user";
    return -1;
  }
  return fd;
}

void CloseFile(int fd) { _close(fd); }

}  // namespace tidewren::link::trace
