#include "common/standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace tidewren::common {

namespace {

StandardDescriptors g_atStart;

bool IsClosed(int fd) { return ::fcntl(fd, F_GETFD) == -1 && errno == EBADF; }

// Puts /dev/null on `fd`. The lower descriptors are open by now, so open()
// returns `fd` itself.
void OpenNullOnto(int fd) {
  if (::open("/dev/null", O_RDWR) != fd) std::abort();
}

}  // namespace

StandardDescriptors OpenStandardDescriptors() {
  bool* const wasClosed[] = {&g_atStart.inputWasClosed, &g_atStart.outputWasClosed, &g_atStart.errorWasClosed};
  for (int fd = 0; fd <= 2; ++fd) {
    *wasClosed[fd] = IsClosed(fd);
    if (*wasClosed[fd]) OpenNullOnto(fd);
  }
  return g_atStart;
}

StandardDescriptors StandardDescriptorsAtStart() { return g_atStart; }

}  // namespace tidewren::common
