#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "common/atomic_file.h"
#include "common/standard_descriptors.h"

namespace tidewren::common {

namespace {

// How often a fresh name is tried when the one chosen exists already.
constexpr int kNameAttempts = 100;

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Makes an entry beside `path` named ".<name>.<random>.tmp" with `make`,
// which returns a negative value with errno EEXIST when the name is taken (a
// fresh one is then tried); returns what `make` returned, with `temporary`
// the name it was given.
template <typename Make>
int AtFreshName(const std::string& path, std::string& temporary, Make make) {
  const std::size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::random_device entropy;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::uint64_t tag = (static_cast<std::uint64_t>(entropy()) << 32) | entropy();
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", static_cast<unsigned long long>(tag));
    temporary = directory + "." + name + suffix;
    const int result = make(temporary.c_str());
    if (result >= 0 || errno != EEXIST) return result;
  }
  errno = EEXIST;
  return -1;
}

// Opens a new file beside `path` at a fresh name. O_EXCL makes the open fail
// on any existing entry, a symlink included, and O_NOFOLLOW keeps it that
// way for a dangling one; the kernel applies the umask (and a default ACL) to
// `mode`, as for any newly created file.
int CreateTemporary(const std::string& path, std::string& temporary, mode_t mode) {
  return AtFreshName(path, temporary, [mode](const char* name) {
    return ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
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
int CreateUnnamed(const std::string& directory, mode_t mode) {
  if (unnamedRefusedForTesting) {
    errno = EOPNOTSUPP;
    return -1;
  }
  const int fd = ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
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

// Gives the file made by CreateUnnamed the name `name`. Like link(), it
// fails with EEXIST on any entry at the name, a symlink included.
int LinkUnnamed(int fd, const char* name) {
  return ::linkat(AT_FDCWD, ThroughProc(fd).c_str(), AT_FDCWD, name, AT_SYMLINK_FOLLOW);
}

// O_TMPFILE's refusals: the file system cannot (EOPNOTSUPP), or the kernel
// predates it (EISDIR: it opened the directory for writing; EINVAL).
bool UnnamedRefused(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

// Names the whole file made without a name for `target`, returning 0 or
// errno. OpenNew's (`createOnly`) gets the target's name itself, EEXIST when
// anything has appeared there. Open's gets a fresh name beside the target,
// from where it is renamed over it as a named temporary is: linkat cannot
// replace an entry.
int NameUnnamed(int fd, const std::string& target, bool createOnly, std::string& name) {
  if (createOnly) {
    if (LinkUnnamed(fd, target.c_str()) != 0) return errno;
    name = target;
    return 0;
  }
  std::string fresh;
  if (AtFreshName(target, fresh, [fd](const char* candidate) { return LinkUnnamed(fd, candidate); }) != 0) {
    return errno;
  }
  name = fresh;
  return 0;
}
#endif

// Opens the file that will become `target`: one without a name where the
// system makes them (`unnamed`), else a named temporary beside it.
int CreateFor(const std::string& target, mode_t mode, std::string& temporary, bool& unnamed) {
  unnamed = false;
#ifdef O_TMPFILE
  const int fd = CreateUnnamed(DirectoryOf(target), mode);
  if (fd >= 0) unnamed = true;
  if (fd >= 0 || !UnnamedRefused(errno)) return fd;
#endif
  return CreateTemporary(target, temporary, mode);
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

// Syncs the directory that holds `path`, so that a rename in it lasts a
// power cut. A file system that cannot sync a directory says EINVAL: the
// rename is then as lasting as that file system makes it.
int SyncDirectoryOf(const std::string& path) {
  const int fd = ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = 0;
  if (::fsync(fd) != 0 && errno != EINVAL) error = errno;
  ::close(fd);
  return error;
}

// The rule of fs.protected_symlinks, applied whatever that setting says: a
// symbolic link in a sticky directory that everyone may write (such as /tmp)
// is followed only when it is the user's own or the directory owner's.
// Otherwise another user could plant a link at the name and choose which of
// this user's files is replaced, or which device is written.
bool LinkMayBeFollowed(const std::string& directory, const struct stat& link) {
  struct stat dir {};
  if (::stat(directory.c_str(), &dir) != 0) return false;
  const bool shared = (dir.st_mode & S_ISVTX) != 0 && (dir.st_mode & S_IWOTH) != 0;
  return !shared || link.st_uid == ::geteuid() || link.st_uid == dir.st_uid;
}

// The most links one path may go through, as the kernel counts (ELOOP).
constexpr int kMostLinksFollowed = 40;

// Puts the components of `path` on `pending`, the first on top.
void PushComponents(const std::string& path, std::vector<std::string>& pending) {
  std::size_t end = path.size();
  while (end > 0) {
    const std::size_t slash = path.rfind('/', end - 1);
    const std::size_t begin = slash == std::string::npos ? 0 : slash + 1;
    if (end > begin) pending.push_back(path.substr(begin, end - begin));
    if (slash == std::string::npos) break;
    end = slash;
  }
}

// Walks `path` as the kernel resolves it, every symbolic link on the way
// included (a directory's, and those its target goes through), and applies
// LinkMayBeFollowed to each: a link another user planted in /tmp as "d"
// must not send "/tmp/d/FILE" into /etc. Returns 0, EACCES for a link that
// may not be followed, ELOOP, or errno of a step that failed otherwise. The
// walk ends where the path stops existing: nothing there is followed.
int CheckLinksAlong(const std::string& path) {
  std::string current;
  if (path.empty() || path.front() != '/') {
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd) == nullptr) return errno;
    current = cwd;
  }
  std::vector<std::string> pending;
  PushComponents(path, pending);
  int linksFollowed = 0;
  while (!pending.empty()) {
    const std::string component = std::move(pending.back());
    pending.pop_back();
    if (component == ".") continue;
    if (component == "..") {  // `current` holds no link, so its parent is its text's
      current = DirectoryOf(current.empty() ? "/" : current);
      if (current == "/") current.clear();
      continue;
    }
    const std::string next = current + "/" + component;
    struct stat entry {};
    if (::lstat(next.c_str(), &entry) != 0) return errno == ENOENT || errno == ENOTDIR ? 0 : errno;
    if (!S_ISLNK(entry.st_mode)) {
      current = next;
      continue;
    }
    if (!LinkMayBeFollowed(current.empty() ? "/" : current, entry)) return EACCES;
    if (++linksFollowed > kMostLinksFollowed) return ELOOP;
    char target[PATH_MAX];
    const ssize_t length = ::readlink(next.c_str(), target, sizeof target - 1);
    if (length < 0) return errno;
    const std::string to(target, static_cast<std::size_t>(length));
    if (!to.empty() && to.front() == '/') current.clear();
    PushComponents(to, pending);
  }
  return 0;
}

}  // namespace

void RefuseUnnamedFilesForTesting(bool refused) { unnamedRefusedForTesting = refused; }

OutputFile::~OutputFile() { Discard(); }

void OutputFile::Discard() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));  // a file without a name goes with it
  handle_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
  target_.clear();
  inPlace_ = false;
  createOnly_ = false;
  unnamed_ = false;
}

int OutputFile::Open(const std::string& path) {
  Discard();
  if (path.empty()) return ENOENT;
  if (const int refused = CheckLinksAlong(path); refused != 0) return refused;
  struct stat link {};
  const bool isLink = ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) return errno;
    // A dangling link: creating the file it names is what a link planted in a
    // shared directory is for, and replacing the link would cut it from
    // where its owner meant it to point. Neither is done.
    if (isLink) return ENOENT;
    target_ = path;
  } else if (S_ISDIR(st.st_mode)) {
    return kIsADirectory;
  } else if (const int standard = StandardDescriptorWriting(st); standard >= 0) {
    // /dev/stdout with `> file`, or the file itself by its name: written
    // through the descriptor that has it, at its offset and with its append
    // mode. Replacing it would leave that descriptor on a file nobody can
    // open, and after `>>` lose what was there.
    handle_ = ::fcntl(standard, F_DUPFD_CLOEXEC, 3);
    if (handle_ < 0) return errno;
    inPlace_ = true;
    return 0;
  } else if (S_ISREG(st.st_mode)) {
    target_ = path;
    if (isLink) {
      // A link to a regular file: the file it names is replaced and the link
      // stays. Whoever names a link as the output (a "latest" link into a
      // folder of logs, say) means the file it points to, as the shell's `>`
      // takes it; replacing the link with a file would cut it from there.
      char resolved[PATH_MAX];
      if (::realpath(path.c_str(), resolved) == nullptr) return errno;
      struct stat resolvedStat {};
      if (::lstat(resolved, &resolvedStat) != 0) return errno;
      if (!SameFile(resolvedStat, st)) return EAGAIN;  // the link changed while it was followed
      target_ = resolved;
    }
  } else {
    // A device, a FIFO, a socket: never replaced, never created. O_NOCTTY
    // keeps a terminal from becoming the controlling terminal. A FIFO's open
    // waits for its reader, as the shell's `>` does; a stop signal ends the
    // wait (EINTR).
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !SameFile(opened, st)) {
      // Something else took the name since it was looked at: it may be a
      // regular file now, which must not be overwritten in place.
      ::close(fd);
      return EAGAIN;
    }
    handle_ = fd;
    inPlace_ = true;
    return 0;
  }
  const int fd = CreateFor(target_, 0666, temporary_, unnamed_);
  if (fd < 0) {
    const int error = errno;
    temporary_.clear();
    target_.clear();
    return error;
  }
  handle_ = fd;
  return 0;
}

int OutputFile::OpenNew(const std::string& path) {
  Discard();
  if (path.empty()) return ENOENT;
  if (const int refused = CheckLinksAlong(DirectoryOf(path)); refused != 0) return refused;
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) return EEXIST;
  if (errno != ENOENT) return errno;
  const int fd = CreateFor(path, 0600, temporary_, unnamed_);
  if (fd < 0) {
    const int error = errno;
    temporary_.clear();
    return error;
  }
  handle_ = fd;
  // The mode is exactly 0600 whatever the umask would have left of it.
  if (::fchmod(fd, 0600) != 0) {
    const int error = errno;
    Discard();
    return error;
  }
  target_ = path;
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
#ifdef O_TMPFILE
  // Named now that it is whole, while the descriptor still holds it.
  if (error == 0 && unnamed_) error = NameUnnamed(fd, target_, createOnly_, temporary_);
#endif
  // A failed close can mean lost data (on NFS, for one): it counts, and the
  // name just given goes with the rest (Discard).
  if (::close(fd) != 0 && error == 0) error = errno;
  if (inPlace_ || error != 0) {
    Discard();
    return error;
  }
  // OpenNew's file without a name got the target's own name. Else link()
  // fails on any entry at the target, a symbolic link included, where
  // rename() would replace it.
  const bool placed = temporary_ == target_;
  if (!placed &&
      (createOnly_ ? ::link(temporary_.c_str(), target_.c_str()) : ::rename(temporary_.c_str(), target_.c_str())) !=
          0) {
    error = errno;
    Discard();
    return error;
  }
  if (createOnly_ && !placed) ::unlink(temporary_.c_str());
  temporary_.clear();
  error = SyncDirectoryOf(target_);
  Discard();
  return error;
}

}  // namespace tidewren::common
