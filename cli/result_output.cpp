#include "cli/result_output.h"

#include <cerrno>
#include <cstdio>

#include "common/atomic_file.h"
#include "common/standard_descriptors.h"
#include "common/system_error_text.h"

namespace tidewren::cli {

namespace {

// `error`: errno after the C library failed, or what WriteFileAtomically returned
// (on Windows a Win32 code).
Failure CannotWrite(const std::string& what, int error) {
  return {ExitCode::kFailed, "cannot write " + what + ": " + common::SystemErrorText(static_cast<unsigned>(error)), {}};
}

}  // namespace

Failure WriteResult(const std::string& path, const std::string& text) {
  if (path.empty() || path == "-") {
    if (common::StandardDescriptorsAtStart().outputWasClosed) {
      return {ExitCode::kFailed, "cannot write the result: standard output is closed", {}};
    }
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
      return CannotWrite("the result", errno);
    }
    return {};
  }
  if (const int error = common::WriteFileAtomically(path, text); error != 0) return CannotWrite(path, error);
  return {};
}

}  // namespace tidewren::cli
