// Writing a result to the file a user named, made ready before there is
// anything to write. A regular file is replaced so that a reader sees either
// the old contents or all of the new ones, and so that nobody else's file can
// be overwritten through a symlink planted at the temporary's name. Anything
// else (a device such as /dev/null, a FIFO, a terminal) is written where it
// is: replacing it with a regular file would take it away from everyone else.
#pragma once

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>

#ifndef _WIN32
#include <sys/types.h>

#include "link/held_path_posix.h"
#endif

namespace tidewren::common {

// One file written in three steps: Open (before the data exists, so that a
// destination that cannot be written is known before anything is spent on
// getting the data), Write, Commit. The functions return 0, or the system's
// error code of the step that failed (errno; on Windows a Win32 error code,
// see system_error_text.h).
//
// How the path is taken:
// - On POSIX systems the path is walked by link/held_path_posix.h, which
//   opens each directory on the way without following a link and follows
//   the links itself under the rule below; the directory of the file is then
//   held open from Open to Commit, and the temporary is created, linked and
//   renamed relative to it. Someone who swaps a directory on the way for a
//   link after Open therefore cannot send the file elsewhere.
// - absent or a regular file: on Linux, a new file without a name in the
//   path's directory (O_TMPFILE), which nobody sees there and which goes
//   with the process however it ends, SIGKILL or a crash included. Commit
//   syncs it and only then links it in (through /proc/self/fd) under a name
//   nobody can know beforehand, never through a symlink, renames that over
//   the path and syncs the directory: a name exists only during Commit, for
//   a whole file. Where the kernel or the file system refuses such a file
//   or /proc/self/fd does not reach it (Open finds out, so that Commit
//   always has a way to name it), and on other systems, the temporary gets
//   its unguessable name at Open instead, created exclusively and never
//   through a symlink, and Commit syncs and renames it in the same way. The
//   file gets the permissions any newly created file gets under the umask
//   (on Windows, those the directory hands down).
// - a symbolic link to a regular file: the file the link names is replaced in
//   the same way and the link stays (see Open for why). On POSIX systems a
//   link in a sticky directory that everyone may write (/tmp) is followed
//   only when it is the user's own or the directory owner's, else EACCES, so
//   that another user's planted link cannot choose what is written. This
//   holds for every link the path goes through, a directory's on the way
//   ("/tmp/d/FILE" with d a link) and those a link's target goes through.
// - a directory: refused (kIsADirectory).
// - anything else (character device, FIFO, block device, a symbolic link to
//   one): opened for writing where it is, never created, never made the
//   process's controlling terminal; a write that fails there is an error.
//
// Until Commit has succeeded, the object removes its temporary when it goes
// (a failed command, or one stopped by a signal that lets it return), and
// the path is left as it was. Of a process killed outright (SIGKILL), a
// file without a name leaves nothing; a named temporary stays where it is.
// The error for a directory: EISDIR, on Windows ERROR_DIRECTORY_NOT_SUPPORTED
// (336, which not every SDK's headers name).
#ifdef _WIN32
inline constexpr int kIsADirectory = 336;
#else
inline constexpr int kIsADirectory = EISDIR;
#endif

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  [[nodiscard]] int Open(const std::string& path);
  // A new file that nothing is at yet, for the user alone (mode 0600 on
  // POSIX systems; on Windows the permissions the directory hands down):
  // refused with EEXIST (ERROR_FILE_EXISTS) when any entry has the name, a
  // symbolic link included. Its temporary is made as Open makes one, and
  // Commit puts it at the name without following or replacing whatever may
  // have appeared there meanwhile: that fails with EEXIST
  // (ERROR_ALREADY_EXISTS) and leaves it alone. A file without a name is
  // linked in at the name itself, which fails in the same way.
  [[nodiscard]] int OpenNew(const std::string& path);
  // Appends to what the file will hold; may be called more than once.
  [[nodiscard]] int Write(std::string_view contents);
  [[nodiscard]] int Commit();

  // True when Open found something that is written where it is.
  bool inPlace() const { return inPlace_; }

 private:
  // Closes the file and removes the temporary, if any.
  void Discard();
#ifndef _WIN32
  int OpenBehindUnwalkableLink(const std::string& path);
  int WriteThrough(int standard);
  // Makes the temporary for `entry` and holds its directory until Commit.
  int CreateIn(held_path::HeldEntry entry, mode_t mode);
#endif

#ifdef _WIN32
  using NativePath = std::wstring;
#else
  using NativePath = std::string;
  bool unnamed_ = false;  // made without a name (O_TMPFILE), named at Commit
  held_path::HeldEntry held_;  // the target's directory; target_ and temporary_ are names in it
#endif

  std::intptr_t handle_ = -1;  // a descriptor, or a HANDLE; -1 is none on both
  bool inPlace_ = false;
  bool createOnly_ = false;  // OpenNew: Commit never replaces the target
  NativePath target_;     // what the temporary is renamed over
  NativePath temporary_;  // its name until Commit is done, removed on failure; empty in place or while it has none
};

#ifndef _WIN32
// For tests of the way taken where files without a name are refused: while
// `refused` is set, Open and OpenNew make a named temporary as they do there.
void RefuseUnnamedFilesForTesting(bool refused);
#endif

// Open, Write and Commit in one: the whole of `contents` to `path`.
[[nodiscard]] int WriteFileAtomically(const std::string& path, std::string_view contents);

}  // namespace tidewren::common
