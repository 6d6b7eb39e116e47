#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "common/atomic_file.h"
#include "common/standard_descriptors.h"
#include "link/held_path_posix.h"

namespace tidewren::common {

namespace {

// How often a fresh name is tried when the one chosen exists already.
constexpr int kNameAttempts = 100;

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Makes an entry in `directory` beside `name`, named ".<name>.<random>.tmp",
// with `make`, which returns a negative value with errno EEXIST when the name
// is taken (a fresh one is then tried); returns what `make` returned, with
// `temporary` the name it was given.
template <typename Make>
int AtFreshName(const std::string& name, std::string& temporary, Make make) {
  std::random_device entropy;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::uint64_t tag = (static_cast<std::uint64_t>(entropy()) << 32) | entropy();
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", static_cast<unsigned long long>(tag));
    temporary = "." + name + suffix;
    const int result = make(temporary.c_str());
    if (result >= 0 || errno != EEXIST) return result;
  }
  errno = EEXIST;
  return -1;
}

// Opens a new file in `directory` beside `name` at a fresh name. O_EXCL
// makes the open fail on any existing entry, a symlink included, and
// O_NOFOLLOW keeps it that way for a dangling one; the kernel applies the
// umask (and a default ACL) to `mode`, as for any newly created file.
int CreateTemporary(int directory, const std::string& name, std::string& temporary, mode_t mode) {
  return AtFreshName(name, temporary, [directory, mode](const char* fresh) {
    return ::openat(directory, fresh, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  });
}

bool unnamedRefusedForTesting = false;  // see RefuseUnnamedFilesForTesting

#ifdef O_TMPFILE
// The path through which the file that `fd` holds can be linked in; it needs
// no privilege, where linkat's AT_EMPTY_PATH needs CAP_DAC_READ_SEARCH.
std::string ThroughProc(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Opens a file without a name in `directory` (O_TMPFILE), which nothing in
// the directory shows until LinkUnnamed names it and which the kernel frees
// however the process ends. The umask (and a default ACL) applies to `mode`
// as for a named file. It must be reachable through /proc/self/fd, else it
// could never be named: without that, as where the kernel or file system
// refuses O_TMPFILE, it fails with EOPNOTSUPP.
int CreateUnnamed(int directory, mode_t mode) {
  if (unnamedRefusedForTesting) {
    errno = EOPNOTSUPP;
    return -1;
  }
  const int fd = ::openat(directory, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (fd < 0) return -1;
  struct stat opened {};
  struct stat reached {};
  if (::fstat(fd, &opened) != 0 || ::stat(ThroughProc(fd).c_str(), &reached) != 0 || !SameFile(opened, reached)) {
    ::close(fd);
    errno = EOPNOTSUPP;
    return -1;
  }
  return fd;
}

// Gives the file made by CreateUnnamed the name `name` in `directory`. Like
// link(), it fails with EEXIST on any entry at the name, a symlink included.
int LinkUnnamed(int fd, int directory, const char* name) {
  return ::linkat(AT_FDCWD, ThroughProc(fd).c_str(), directory, name, AT_SYMLINK_FOLLOW);
}

// O_TMPFILE's refusals: the file system cannot (EOPNOTSUPP), or the kernel
// predates it (EISDIR: it opened the directory for writing; EINVAL).
bool UnnamedRefused(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

// Names the whole file made without a name for `target` in `directory`,
// returning 0 or errno. OpenNew's (`createOnly`) gets the target's name
// itself, EEXIST when anything has appeared there. Open's gets a fresh name
// beside the target, from where it is renamed over it as a named temporary
// is: linkat cannot replace an entry.
int NameUnnamed(int fd, int directory, const std::string& target, bool createOnly, std::string& name) {
  if (createOnly) {
    if (LinkUnnamed(fd, directory, target.c_str()) != 0) return errno;
    name = target;
    return 0;
  }
  std::string fresh;
  if (AtFreshName(target, fresh,
                  [fd, directory](const char* candidate) { return LinkUnnamed(fd, directory, candidate); }) != 0) {
    return errno;
  }
  name = fresh;
  return 0;
}
#endif

// Opens the file that will become `target` in `directory`: one without a
// name where the system makes them (`unnamed`), else a named temporary
// beside it.
int CreateFor(int directory, const std::string& target, mode_t mode, std::string& temporary, bool& unnamed) {
  unnamed = false;
#ifdef O_TMPFILE
  const int fd = CreateUnnamed(directory, mode);
  if (fd >= 0) unnamed = true;
  if (fd >= 0 || !UnnamedRefused(errno)) return fd;
#endif
  return CreateTemporary(directory, target, temporary, mode);
}

bool WriteAll(int fd, std::string_view contents) {
  while (!contents.empty()) {
    const ssize_t n = ::write(fd, contents.data(), contents.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    contents.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The standard output or error descriptor that already writes the file
// `target` is, or -1. A descriptor that was closed at the start holds the
// program's own /dev/null and counts as none; one open for reading only
// cannot take the result.
int StandardDescriptorWriting(const struct stat& target) {
  const StandardDescriptors closed = StandardDescriptorsAtStart();
  const struct {
    int fd;
    bool wasClosed;
  } candidates[] = {{STDOUT_FILENO, closed.outputWasClosed}, {STDERR_FILENO, closed.errorWasClosed}};
  for (const auto& c : candidates) {
    struct stat st {};
    if (c.wasClosed || ::fstat(c.fd, &st) != 0 || !SameFile(st, target)) continue;
    const int flags = ::fcntl(c.fd, F_GETFL);
    if (flags >= 0 && (flags & O_ACCMODE) != O_RDONLY) return c.fd;
  }
  return -1;
}

// Syncs `directory`, so that a rename in it lasts a power cut. A file system
// that cannot sync a directory says EINVAL: the rename is then as lasting as
// that file system makes it.
int SyncDirectory(int directory) {
  const int fd = ::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = 0;
  if (::fsync(fd) != 0 && errno != EINVAL) error = errno;
  ::close(fd);
  return error;
}

// Opens what is not a regular file (a device, a FIFO, a socket) for writing
// where it is: never replaced, never created. O_NOCTTY keeps a terminal from
// becoming the controlling terminal. A FIFO's open waits for its reader, as
// the shell's `>` does; a stop signal ends the wait (EINTR). `at` and `name`
// reach it, `seen` is what was looked at; returns the descriptor or -errno.
int OpenInPlace(int at, const char* name, int followFlag, const struct stat& seen) {
  const int fd = ::openat(at, name, O_WRONLY | O_NOCTTY | O_CLOEXEC | followFlag);
  if (fd < 0) return -errno;
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || !SameFile(opened, seen)) {
    // Something else took the name since it was looked at: it may be a
    // regular file now, which must not be overwritten in place.
    ::close(fd);
    return -EAGAIN;
  }
  return fd;
}

}  // namespace

void RefuseUnnamedFilesForTesting(bool refused) { unnamedRefusedForTesting = refused; }

OutputFile::~OutputFile() { Discard(); }

void OutputFile::Discard() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));  // a file without a name goes with it
  handle_ = -1;
  if (!temporary_.empty()) ::unlinkat(held_.directory(), temporary_.c_str(), 0);
  temporary_.clear();
  target_.clear();
  held_.Close();
  inPlace_ = false;
  createOnly_ = false;
  unnamed_ = false;
}

int OutputFile::Open(const std::string& path) {
  Discard();
  // Every link on the way and at the end followed by the walk, under its rule;
  // a link to a regular file has its file replaced and stays. Whoever names a
  // link as the output (a "latest" link into a folder of logs, say) means the
  // file it points to, as the shell's `>` takes it; replacing the link with a
  // file would cut it from there.
  held_path::HeldEntry entry;
  if (const int refused = held_path::Hold(path, true, entry); refused != 0) return refused;
  struct stat st {};
  if (::fstatat(entry.directory(), entry.name().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) return errno;
    if (entry.throughLink()) return OpenBehindUnwalkableLink(path);
    return CreateIn(std::move(entry), 0666);
  }
  if (S_ISLNK(st.st_mode)) return EAGAIN;  // the walk followed it, so it became a link since
  if (S_ISDIR(st.st_mode)) return kIsADirectory;
  if (const int standard = StandardDescriptorWriting(st); standard >= 0) return WriteThrough(standard);
  if (S_ISREG(st.st_mode)) return CreateIn(std::move(entry), 0666);
  const int fd = OpenInPlace(entry.directory(), entry.name().c_str(), O_NOFOLLOW, st);
  if (fd < 0) return -fd;
  handle_ = fd;
  inPlace_ = true;
  return 0;
}

// A link whose text leads where no walk goes: a dangling link, or one of the
// kernel's own links to what has no path (/dev/stdout or /dev/fd/63 on a
// pipe), which only the kernel can follow.
int OutputFile::OpenBehindUnwalkableLink(const std::string& path) {
  struct stat st {};
  // A dangling link: creating the file it names is what a link planted in a
  // shared directory is for, and replacing the link would cut it from where
  // its owner meant it to point. Neither is done (ENOENT).
  if (::stat(path.c_str(), &st) != 0) return errno;
  if (const int standard = StandardDescriptorWriting(st); standard >= 0) return WriteThrough(standard);
  // A file or directory where the walk found nothing: the path changed meanwhile.
  if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) return EAGAIN;
  const int fd = OpenInPlace(AT_FDCWD, path.c_str(), 0, st);
  if (fd < 0) return -fd;
  handle_ = fd;
  inPlace_ = true;
  return 0;
}

// /dev/stdout with `> file`, or the file itself by its name: written through
// the descriptor that has it, at its offset and with its append mode.
// Replacing it would leave that descriptor on a file nobody can open, and
// after `>>` lose what was there.
int OutputFile::WriteThrough(int standard) {
  handle_ = ::fcntl(standard, F_DUPFD_CLOEXEC, 3);
  if (handle_ < 0) return errno;
  inPlace_ = true;
  return 0;
}

int OutputFile::CreateIn(held_path::HeldEntry entry, mode_t mode) {
  held_ = std::move(entry);
  target_ = held_.name();
  const int fd = CreateFor(held_.directory(), target_, mode, temporary_, unnamed_);
  if (fd < 0) {
    const int error = errno;
    temporary_.clear();
    Discard();
    return error;
  }
  handle_ = fd;
  return 0;
}

int OutputFile::OpenNew(const std::string& path) {
  Discard();
  held_path::HeldEntry entry;
  if (const int refused = held_path::Hold(path, false, entry); refused != 0) return refused;
  struct stat st {};
  if (::fstatat(entry.directory(), entry.name().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  if (errno != ENOENT) return errno;
  if (const int error = CreateIn(std::move(entry), 0600); error != 0) return error;
  // The mode is exactly 0600 whatever the umask would have left of it.
  if (::fchmod(static_cast<int>(handle_), 0600) != 0) {
    const int error = errno;
    Discard();
    return error;
  }
  createOnly_ = true;
  return 0;
}

int OutputFile::Write(std::string_view contents) {
  if (handle_ < 0) return EBADF;
  return WriteAll(static_cast<int>(handle_), contents) ? 0 : errno;
}

int OutputFile::Commit() {
  if (handle_ < 0) return EBADF;
  const int fd = static_cast<int>(handle_);
  handle_ = -1;
  int error = 0;
  // A device or FIFO that has nothing to sync says EINVAL.
  if (::fsync(fd) != 0 && !(inPlace_ && errno == EINVAL)) error = errno;
  const int directory = held_.directory();
#ifdef O_TMPFILE
  // Named now that it is whole, while the descriptor still holds it.
  if (error == 0 && unnamed_) error = NameUnnamed(fd, directory, target_, createOnly_, temporary_);
#endif
  // A failed close can mean lost data (on NFS, for one): it counts, and the
  // name just given goes with the rest (Discard).
  if (::close(fd) != 0 && error == 0) error = errno;
  if (inPlace_ || error != 0) {
    Discard();
    return error;
  }
  // OpenNew's file without a name got the target's own name. Else linkat()
  // fails on any entry at the target, a symbolic link included, where
  // renameat() would replace it. Both in the directory held since Open.
  const bool placed = temporary_ == target_;
  if (!placed && (createOnly_ ? ::linkat(directory, temporary_.c_str(), directory, target_.c_str(), 0)
                              : ::renameat(directory, temporary_.c_str(), directory, target_.c_str())) != 0) {
    error = errno;
    Discard();
    return error;
  }
  if (createOnly_ && !placed) ::unlinkat(directory, temporary_.c_str(), 0);
  temporary_.clear();
  error = SyncDirectory(directory);
  Discard();
  return error;
}

}  // namespace tidewren::common
