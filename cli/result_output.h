// Where a result goes: stdout, or a file given with --output, which is
// replaced only once the whole text has been written.
#pragma once

#include <string>

#include "cli/failure.h"

namespace tidewren::cli {

// A result for stdout fails when stdout was closed when the program started:
// it is on /dev/null then, and the result would reach nobody.
Failure WriteResult(const std::string& path, const std::string& text);

}  // namespace tidewren::cli
