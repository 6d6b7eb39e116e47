#include "ports/announce.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "common/printable_text.h"

namespace tidewren::ports {

namespace {

// An entry holds at most two lines (port and symlink) of fewer than PATH_MAX
// bytes each; a longer file is not one of ours and is not read further.
constexpr std::size_t kMaxEntryBytes = 2 * PATH_MAX;

// Closes a descriptor when it goes out of scope.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

bool Exists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool ProcessAlive(long pid) { return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM); }

// Splits ".../tidewren/ports" into its parent and its last component.
void SplitPath(std::string path, std::string& parent, std::string& leaf) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    parent = ".";
    leaf = path;
  } else {
    parent = slash == 0 ? "/" : path.substr(0, slash);
    leaf = path.substr(slash + 1);
  }
}

std::string NotPrivate(const std::string& shown, const std::string& reason) {
  return shown + " is not a private directory of this user (" + reason + ")";
}

// Opens `name` (relative to `at`) as a directory that only this user can
// change: a real directory, not a symlink, owned by getuid(), without group or
// other write permission. The checks are made on the open descriptor, so the
// directory cannot be swapped between check and use. Returns -1 with `why`
// empty when there is no such entry, or -1 with `why` set when there is one
// that cannot be trusted.
int OpenPrivateDirectory(int at, const std::string& name, const std::string& shown, std::string& why) {
  why.clear();
  Fd fd(::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0) {
    const int error = errno;
    if (error == ENOENT) return -1;
    struct stat st {};
    if ((error == ELOOP || error == ENOTDIR) && ::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      why = NotPrivate(shown, S_ISLNK(st.st_mode) ? "a symbolic link" : "not a directory");
    } else {
      why = NotPrivate(shown, std::strerror(error));
    }
    return -1;
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) {
    why = NotPrivate(shown, std::strerror(errno));
  } else if (!S_ISDIR(st.st_mode)) {
    why = NotPrivate(shown, "not a directory");
  } else if (st.st_uid != ::getuid()) {
    why = NotPrivate(shown, "owned by user " + std::to_string(st.st_uid));
  } else if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    why = NotPrivate(shown, "writable by group or others");
  }
  return why.empty() ? fd.release() : -1;
}

// Opens the ports directory after checking it and its parent. Returns -1 with
// `why` empty when either does not exist.
int OpenPortsDirectory(const std::string& directory, std::string& why) {
  std::string parent, leaf;
  SplitPath(directory, parent, leaf);
  const Fd parentFd(OpenPrivateDirectory(AT_FDCWD, parent, parent, why));
  if (parentFd.get() < 0) return -1;
  return OpenPrivateDirectory(parentFd.get(), leaf, directory, why);
}

// Creates `name` under `at` with mode 0700 unless it exists, then opens it as
// OpenPrivateDirectory does.
int MakePrivateDirectory(int at, const std::string& name, const std::string& shown, std::string& error) {
  if (::mkdirat(at, name.c_str(), 0700) != 0 && errno != EEXIST) {
    error = "cannot create " + shown + ": " + std::strerror(errno);
    return -1;
  }
  const int fd = OpenPrivateDirectory(at, name, shown, error);
  if (fd < 0 && error.empty()) error = "cannot open " + shown + ": " + std::strerror(ENOENT);
  return fd;
}

// The pid an entry's name stands for: all digits and within pid_t, else 0.
// (A value wrapped negative would make kill() address a process group.)
long PidOf(const char* name) {
  const std::size_t length = std::strlen(name);
  if (length == 0 || length > 10) return 0;
  for (std::size_t i = 0; i < length; ++i) {
    if (name[i] < '0' || name[i] > '9') return 0;
  }
  const long long pid = std::strtoll(name, nullptr, 10);
  return pid <= std::numeric_limits<pid_t>::max() ? static_cast<long>(pid) : 0;
}

// Reads the whole of a file no longer than `limit`; false if it is longer or unreadable.
bool ReadBounded(int fd, std::size_t limit, std::string& text) {
  text.assign(limit + 1, '\0');
  std::size_t size = 0;
  while (size < text.size()) {
    const ssize_t got = ::read(fd, text.data() + size, text.size() - size);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    size += static_cast<std::size_t>(got);
  }
  if (size > limit) return false;
  text.resize(size);
  return true;
}

bool ValidLine(const std::string& line) {
  return line.size() < PATH_MAX && line.find('\0') == std::string::npos &&
         line.find('\n') == std::string::npos;
}

// Parses "port\n[link\n]": a non-empty port, an optional link, nothing more.
bool ParseEntry(const std::string& text, PortAnnouncement& out) {
  const std::size_t end = text.find('\n');
  out.port = text.substr(0, end);
  out.link.clear();
  if (end != std::string::npos && end + 1 < text.size()) {
    const std::size_t linkEnd = text.find('\n', end + 1);
    out.link = text.substr(end + 1, linkEnd == std::string::npos ? std::string::npos : linkEnd - end - 1);
    if (linkEnd != std::string::npos && linkEnd + 1 != text.size()) return false;
  }
  return !out.port.empty() && ValidLine(out.port) && ValidLine(out.link);
}

bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

// The announcements in `directory`. When it or its parent is not private to
// this user, none, with `refused` saying why; a directory that does not exist
// is simply empty.
std::vector<PortAnnouncement> ReadAnnouncementsIn(const std::string& directory, std::string& refused) {
  std::vector<PortAnnouncement> found;
  const Fd portsFd(OpenPortsDirectory(directory, refused));
  if (portsFd.get() < 0) return found;
  // fdopendir takes over the descriptor it is given: give it a copy, so that
  // portsFd stays ours for openat and unlinkat.
  const int listFd = ::fcntl(portsFd.get(), F_DUPFD_CLOEXEC, 0);
  DIR* dir = listFd < 0 ? nullptr : ::fdopendir(listFd);
  if (dir == nullptr) {
    if (listFd >= 0) ::close(listFd);
    return found;
  }
  while (const dirent* entry = ::readdir(dir)) {
    const long pid = PidOf(entry->d_name);
    if (pid <= 0) continue;
    // Non-blocking, so that a FIFO cannot stall the open; not following, so
    // that a symlink cannot lead the read elsewhere.
    const Fd file(::openat(portsFd.get(), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0) continue;
    struct stat st {};
    if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()) continue;
    if (!ProcessAlive(pid)) {
      ::unlinkat(portsFd.get(), entry->d_name, 0);
      continue;
    }
    std::string text;
    PortAnnouncement announcement;
    announcement.pid = pid;
    if (ReadBounded(file.get(), kMaxEntryBytes, text) && ParseEntry(text, announcement) &&
        Exists(announcement.port)) {
      found.push_back(std::move(announcement));
    }
  }
  ::closedir(dir);
  return found;
}

}  // namespace

std::string AnnounceDirectory() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && *runtime != '\0') return std::string(runtime) + "/tidewren/ports";
  return "/tmp/tidewren-" + std::to_string(::getuid()) + "/ports";
}

std::vector<PortAnnouncement> ReadAnnouncements() {
  std::string refused;
  std::vector<PortAnnouncement> found = ReadAnnouncementsIn(AnnounceDirectory(), refused);
  if (!refused.empty()) {
    std::fprintf(stderr, "tidewren: ignoring announced ports: %s\n", common::PrintableText(refused).c_str());
  }
  return found;
}

bool Announcement::Publish(const std::string& port, const std::string& link, std::string& error) {
  Withdraw();
  if (port.empty() || !ValidLine(port) || !ValidLine(link)) {
    error = "cannot announce a port or link path that is empty, too long or holds a line break";
    return false;
  }
  const std::string directory = AnnounceDirectory();
  std::string parent, leaf;
  SplitPath(directory, parent, leaf);
  const Fd parentFd(MakePrivateDirectory(AT_FDCWD, parent, parent, error));
  if (parentFd.get() < 0) return false;
  Fd portsFd(MakePrivateDirectory(parentFd.get(), leaf, directory, error));
  if (portsFd.get() < 0) return false;

  // Written under a temporary name and renamed into place, so that a reader
  // never sees half an entry. O_EXCL|O_NOFOLLOW: never write through whatever
  // is already there; a leftover of an earlier process with this pid goes.
  const std::string name = std::to_string(::getpid());
  const std::string temporary = "." + name + ".part";
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::openat(portsFd.get(), temporary.c_str(), flags, 0600);
  if (fd < 0 && errno == EEXIST && ::unlinkat(portsFd.get(), temporary.c_str(), 0) == 0) {
    fd = ::openat(portsFd.get(), temporary.c_str(), flags, 0600);
  }
  if (fd < 0) {
    error = "cannot create " + directory + "/" + temporary + ": " + std::strerror(errno);
    return false;
  }
  const bool written = WriteAll(fd, port + '\n' + (link.empty() ? std::string() : link + '\n'));
  if (::close(fd) != 0 || !written) {
    error = "cannot write " + directory + "/" + temporary;
    ::unlinkat(portsFd.get(), temporary.c_str(), 0);
    return false;
  }
  if (::renameat(portsFd.get(), temporary.c_str(), portsFd.get(), name.c_str()) != 0) {
    error = "cannot create " + directory + "/" + name + ": " + std::strerror(errno);
    ::unlinkat(portsFd.get(), temporary.c_str(), 0);
    return false;
  }
  file_ = directory + "/" + name;
  directory_ = portsFd.release();
  return true;
}

void Announcement::Withdraw() {
  if (directory_ >= 0) {
    ::unlinkat(directory_, file_.substr(file_.rfind('/') + 1).c_str(), 0);
    ::close(directory_);
    directory_ = -1;
  }
  file_.clear();
}

std::vector<std::string> AnnouncedPorts() {
  std::vector<std::string> paths;
  for (const PortAnnouncement& a : ReadAnnouncements()) {
    paths.push_back(!a.link.empty() && Exists(a.link) ? a.link : a.port);
  }
  return paths;
}

}  // namespace tidewren::ports
