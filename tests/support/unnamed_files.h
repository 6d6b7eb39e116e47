// Whether files without a name can be made in a directory (POSIX only). On
// Linux common::OutputFile writes such a file (O_TMPFILE) and names it only
// when it is whole, through /proc/self/fd; where the kernel, the file system
// or a missing /proc refuses that, it names its temporary at once, and a
// process killed outright leaves that temporary behind. Tests of what
// depends on the difference ask here which way this system takes.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace tidewren::testing {

inline bool UnnamedFilesWorkIn(const std::string& directory) {
#ifdef O_TMPFILE
  const int fd = ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  struct stat opened {};
  struct stat reached {};
  const bool works = ::fstat(fd, &opened) == 0 && ::stat(("/proc/self/fd/" + std::to_string(fd)).c_str(), &reached) == 0 &&
                     opened.st_dev == reached.st_dev && opened.st_ino == reached.st_ino;
  ::close(fd);
  return works;
#else
  (void)directory;
  return false;
#endif
}

}  // namespace tidewren::testing
