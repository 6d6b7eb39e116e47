// Directories that only this user can change (POSIX only): the emulators'
// port announcements and tidewren-cli's backups live in such directories, so
// that another user can neither plant entries there nor steer what is
// written, read or removed elsewhere.
//
// A directory is private when it is a real directory (not a symbolic link)
// owned by this user (getuid) without group or other write permission. The
// checks are made on an open descriptor, so that the directory cannot be
// swapped between check and use; the entries are then reached relative to it.
#pragma once

#include <cstddef>
#include <string>

namespace tidewren::common {

// Closes a descriptor when it goes out of scope.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd();
  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// Splits ".../tidewren/ports" into its parent and its last component
// (trailing slashes ignored; "." is the parent of a bare name).
void SplitPath(std::string path, std::string& parent, std::string& leaf);

// Opens `name` (relative to `at`, or AT_FDCWD) as a private directory.
// Returns -1 with `why` empty when there is no such entry, or -1 with `why`
// set (naming it as `shown`) when there is one that cannot be trusted.
int OpenPrivateDirectory(int at, const std::string& name, const std::string& shown, std::string& why);

// Creates `name` under `at` with mode 0700 unless it exists, then opens it as
// OpenPrivateDirectory does; -1 with `error` set on any failure.
int MakePrivateDirectory(int at, const std::string& name, const std::string& shown, std::string& error);

// The directory at `path` opened as OpenPrivateDirectory does, after checking
// its parent the same way (the parent of ".../tidewren/ports" is
// ".../tidewren"): -1 with `why` empty when either does not exist.
int OpenPrivateDirectoryPath(const std::string& path, std::string& why);

// The same, but each of the two is first created (mode 0700) when missing.
int MakePrivateDirectoryPath(const std::string& path, std::string& error);

// Reads the whole of an open file no longer than `limit`; false if it is
// longer or cannot be read.
bool ReadBounded(int fd, std::size_t limit, std::string& text);

}  // namespace tidewren::common
