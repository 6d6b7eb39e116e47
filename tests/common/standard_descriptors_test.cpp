// Programs started with some of descriptors 0, 1 and 2 closed: each closed one
// is put on /dev/null, the open ones are left as they are, and the next file
// opened gets a number above 2. Each case runs in a child process, which
// closes the descriptors and reports back through a pipe.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "common/standard_descriptors.h"

namespace tidewren::common {
namespace {

struct Report {
  StandardDescriptors returned;
  StandardDescriptors remembered;
  bool open[3];
  bool onDevNullReadWrite[3];  // /dev/null, opened for reading and writing
  bool sameFileAsBefore[3];
  bool closeOnExec[3];
  int nextDescriptor;
};

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// In the child: closes the descriptors in `closedMask` (bit n: descriptor n).
Report RunInChild(unsigned closedMask) {
  struct stat devNull {};
  stat("/dev/null", &devNull);
  struct stat before[3] {};
  for (int fd = 0; fd <= 2; ++fd) ::fstat(fd, &before[fd]);
  for (int fd = 0; fd <= 2; ++fd) {
    if (closedMask & (1u << fd)) ::close(fd);
  }
  Report report{};
  report.returned = OpenStandardDescriptors();
  report.remembered = StandardDescriptorsAtStart();
  for (int fd = 0; fd <= 2; ++fd) {
    const int flags = ::fcntl(fd, F_GETFD);
    report.open[fd] = flags != -1;
    report.closeOnExec[fd] = flags != -1 && (flags & FD_CLOEXEC) != 0;
    struct stat now {};
    if (::fstat(fd, &now) != 0) continue;
    report.onDevNullReadWrite[fd] = S_ISCHR(now.st_mode) && now.st_rdev == devNull.st_rdev &&
                                    (::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDWR;
    report.sameFileAsBefore[fd] = SameFile(now, before[fd]);
  }
  report.nextDescriptor = ::open("/dev/null", O_RDONLY);
  return report;
}

Report RunWithClosed(unsigned closedMask) {
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
  // Out of the child's way: it closes 0 to 2.
  const int reader = ::fcntl(fds[0], F_DUPFD, 10);
  const int writer = ::fcntl(fds[1], F_DUPFD, 10);
  ::close(fds[0]);
  ::close(fds[1]);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(reader);
    const Report report = RunInChild(closedMask);
    const bool sent = ::write(writer, &report, sizeof report) == static_cast<ssize_t>(sizeof report);
    ::_exit(sent ? 0 : 1);
  }
  ::close(writer);
  Report report{};
  const ssize_t got = ::read(reader, &report, sizeof report);
  ::close(reader);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (got != static_cast<ssize_t>(sizeof report) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("the child process did not report");
  }
  return report;
}

TEST(StandardDescriptors, EveryClosedOneIsPutOnDevNullAndRemembered) {
  for (unsigned mask = 0; mask < 8; ++mask) {
    SCOPED_TRACE("closed mask " + std::to_string(mask));
    const Report r = RunWithClosed(mask);
    const bool closed[3] = {(mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0};
    for (const StandardDescriptors& s : {r.returned, r.remembered}) {
      EXPECT_EQ(s.inputWasClosed, closed[0]);
      EXPECT_EQ(s.outputWasClosed, closed[1]);
      EXPECT_EQ(s.errorWasClosed, closed[2]);
    }
    for (int fd = 0; fd <= 2; ++fd) {
      EXPECT_TRUE(r.open[fd]) << fd;
      if (closed[fd]) {
        EXPECT_TRUE(r.onDevNullReadWrite[fd]) << fd;
        EXPECT_FALSE(r.closeOnExec[fd]) << fd;
      } else {
        EXPECT_TRUE(r.sameFileAsBefore[fd]) << fd;
      }
    }
    EXPECT_GT(r.nextDescriptor, 2);
  }
}

}  // namespace
}  // namespace tidewren::common
