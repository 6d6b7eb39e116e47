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
#include "common/private_directory_posix.h"

namespace tidewren::ports {

namespace {

using common::Fd;
using common::ReadBounded;

// An entry holds at most two lines (port and symlink) of fewer than PATH_MAX
// bytes each; a longer file is not one of ours and is not read further.
constexpr std::size_t kMaxEntryBytes = 2 * PATH_MAX;

bool Exists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool ProcessAlive(long pid) { return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM); }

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
  const Fd portsFd(common::OpenPrivateDirectoryPath(directory, refused));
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
  Fd portsFd(common::MakePrivateDirectoryPath(directory, error));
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
