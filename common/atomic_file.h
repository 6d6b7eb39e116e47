// Replacing a file so that a reader sees either the old contents or all of
// the new ones, and so that nobody else's file can be overwritten through a
// symlink planted in a shared directory.
#pragma once

#include <string>
#include <string_view>

namespace tidewren::common {

// Writes `contents` to a new temporary file in the directory of `path`, with
// a name nobody can know beforehand, created exclusively and never through a
// symlink; syncs it and renames it over `path`. The file gets the permissions
// any newly created file gets under the process's umask (on Windows, those
// the directory hands down). Returns 0, or the system's error code of the
// step that failed (errno; on Windows a Win32 error code, see
// system_error_text.h); on failure no temporary is left behind and `path` is
// untouched.
[[nodiscard]] int WriteFileAtomically(const std::string& path, std::string_view contents);

}  // namespace tidewren::common
