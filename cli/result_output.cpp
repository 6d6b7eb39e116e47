#include "cli/result_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tidewren::cli {

namespace {

Failure CannotWrite(const std::string& what, int error) {
  return {ExitCode::kFailed, "cannot write " + what + ": " + std::strerror(error), {}};
}

bool WriteAll(std::FILE* file, const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0;
}

}  // namespace

Failure WriteResult(const std::string& path, const std::string& text) {
  if (path.empty() || path == "-") {
    if (!WriteAll(stdout, text)) return CannotWrite("the result", errno);
    return {};
  }
  const std::string temporary = path + ".tmp-" + std::to_string(::getpid());
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) return CannotWrite(path, errno);
  const bool written = WriteAll(file, text) && ::fsync(::fileno(file)) == 0;
  const int writeError = errno;
  if (std::fclose(file) != 0 || !written) {
    const int error = written ? errno : writeError;
    std::remove(temporary.c_str());
    return CannotWrite(path, error);
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    std::remove(temporary.c_str());
    return CannotWrite(path, error);
  }
  return {};
}

}  // namespace tidewren::cli
