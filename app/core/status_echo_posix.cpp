#include <unistd.h>

#include <cerrno>

#include "app/core/status_echo.h"

namespace tidewren::app {

void WriteStandardOutputLine(const std::string& line) {
  const std::string text = line + "\n";
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // nobody reads: the window goes on without its echo
    done += static_cast<std::size_t>(written);
  }
}

}  // namespace tidewren::app
