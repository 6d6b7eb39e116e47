// Sets and removes this process's environment variables, on POSIX systems
// and on Windows, where the C library has no setenv or unsetenv. What is set
// is what std::getenv returns afterwards.
#pragma once

#include <cstdlib>

namespace tidewren::testing {

// On Windows an empty value removes the variable: the C library keeps no
// empty ones there.
inline void SetEnv(const char* name, const char* value) {
#ifdef _WIN32
  ::_putenv_s(name, value);
#else
  ::setenv(name, value, 1);
#endif
}

inline void UnsetEnv(const char* name) {
#ifdef _WIN32
  ::_putenv_s(name, "");
#else
  ::unsetenv(name);
#endif
}

}  // namespace tidewren::testing
