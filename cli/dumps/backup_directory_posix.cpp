/*
 * Finds, opens and works in the user's backup directory through one descriptor. Open comes first:
 * it works out the path, makes missing parts on request and keeps the checked directory's
 * descriptor in handle_. Reading, listing and deleting start from that descriptor instead of the
 * path, so they stay in the directory that was checked even if the path comes to name another.
 */
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "cli/dumps/backup_directory.h"
#include "common/atomic_file.h"
#include "common/private_directory_posix.h"

namespace tidewren::cli {

namespace {

// XDG_DATA_HOME, which must be an absolute path to count, else ~/.local/share.
std::string DataHome(std::string& error) {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data != nullptr && data[0] == '/') return data;
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') {
    // The password database stands in when HOME is unset or relative; its answer must pass the
    // same test for an absolute path below.
    const passwd* user = ::getpwuid(::getuid());
    home = user != nullptr ? user->pw_dir : nullptr;
  }
  if (home == nullptr || home[0] != '/') {
    error = "no place for backups: neither XDG_DATA_HOME nor HOME names an absolute path";
    return {};
  }
  return std::string(home) + "/.local/share";
}

// Makes each missing directory of `path` with mode 0700, as `mkdir -p` would.
bool MakeDirectories(const std::string& path, std::string& error) {
  // The search starts after the leading slash: "/home/a" gives "/home" first, then, with no slash
  // left, substr(0, npos) gives the whole path and the loop ends.
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      error = "cannot create " + part + ": " + std::strerror(errno);
      return false;
    }
    if (slash == std::string::npos) return true;
  }
}

}  // namespace

bool BackupDirectory::IsEntryName(const std::string& text) {
  return !text.empty() && text.find('/') == std::string::npos;
}

BackupDirectory::~BackupDirectory() { Close(); }

void BackupDirectory::Close() {
  if (handle_ >= 0) ::close(handle_);
  // Reset so that a second Close does not close a descriptor number that may be in use elsewhere
  // by then.
  handle_ = -1;
}

bool BackupDirectory::Open(bool create, std::string& error) {
  Close();
  error.clear();
  const std::string dataHome = DataHome(error);
  if (dataHome.empty()) return false;
  path_ = dataHome + "/tidewren/backups";
  if (create) {
    // Makes only what lies above tidewren/backups; those last two directories are left to the call
    // below.
    if (!MakeDirectories(dataHome, error)) return false;
    handle_ = common::MakePrivateDirectoryPath(path_, error);
  } else {
    handle_ = common::OpenPrivateDirectoryPath(path_, error);
  }
  return handle_ >= 0;
}

std::string BackupDirectory::PathOf(const std::string& name) const { return path_ + "/" + name; }

std::vector<std::string> BackupDirectory::Names() const {
  std::vector<std::string> names;
  // fdopendir takes over the descriptor it is given: it gets a copy.
  const int listFd = handle_ < 0 ? -1 : ::fcntl(handle_, F_DUPFD_CLOEXEC, 0);
  DIR* dir = listFd < 0 ? nullptr : ::fdopendir(listFd);
  if (dir == nullptr) {
    // fdopendir failed, so the copy is still ours to close; after a success closedir closes it.
    if (listFd >= 0) ::close(listFd);
    return names;
  }
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

bool BackupDirectory::Read(const std::string& name, std::size_t limit, std::string& text, std::string& error) const {
  // Not following, so that a symbolic link cannot lead the read elsewhere;
  // non-blocking, so that a FIFO cannot stall it.
  const common::Fd file(::openat(handle_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) {
    error = errno == ELOOP ? "a symbolic link, not a backup" : std::strerror(errno);
    return false;
  }
  // Asks the open descriptor, not the name, so that the file checked is the file read below.
  struct stat st {};
  if (::fstat(file.get(), &st) != 0) {
    error = std::strerror(errno);
    return false;
  }
  if (!S_ISREG(st.st_mode) || st.st_uid != ::getuid()) {
    error = "not a regular file of this user's";
    return false;
  }
  if (!common::ReadBounded(file.get(), limit, text)) {
    error = "cannot be read, or larger than " + std::to_string(limit) + " bytes";
    return false;
  }
  return true;
}

bool BackupDirectory::Remove(const std::string& name, std::string& error) {
  // Deletes the entry itself: a symbolic link goes, its target stays.
  if (::unlinkat(handle_, name.c_str(), 0) == 0) return true;
  error = "cannot delete " + PathOf(name) + ": " + std::strerror(errno);
  return false;
}

}  // namespace tidewren::cli
