// The one-step write, the same on every platform: Open, Write, Commit.
#include "common/atomic_file.h"

namespace tidewren::common {

int WriteFileAtomically(const std::string& path, std::string_view contents) {
  OutputFile file;
  if (const int error = file.Open(path); error != 0) return error;
  if (const int error = file.Write(contents); error != 0) return error;
  return file.Commit();
}

}  // namespace tidewren::common
