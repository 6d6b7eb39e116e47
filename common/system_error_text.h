// The system's own text for an error code that a system call left behind:
// an errno value on POSIX systems, a Win32 error code (GetLastError) on
// Windows, where the C library's strerror knows only its own few codes.
#pragma once

#include <string>

namespace tidewren::common {

// One line, without the final full stop or line break Windows adds.
std::string SystemErrorText(unsigned code);

}  // namespace tidewren::common
