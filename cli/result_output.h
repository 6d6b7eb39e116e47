// Where a result goes: stdout, or a file given with --output, which is
// replaced only once the whole text has been written.
#pragma once

#include <string>

#include "cli/failure.h"

namespace tidewren::cli {

Failure WriteResult(const std::string& path, const std::string& text);

}  // namespace tidewren::cli
