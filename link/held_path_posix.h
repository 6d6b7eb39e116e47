// The guard of every file written at a path a user gives (the programs'
// output files, common/atomic_file.h, and the link's packet trace): the path
// is walked one component at a time, each directory opened relative to the
// one before with O_NOFOLLOW, and every symbolic link on the way is read and
// followed by the walk itself under the rule of fs.protected_symlinks,
// applied whatever that setting says: in a sticky directory that everyone may
// write (/tmp), a link is followed only when it is the user's own or the
// directory owner's. Otherwise another user could plant a link and choose
// which of this user's files is written.
//
// The walk ends holding the directory of the last component open. Whoever
// writes there creates, links and renames relative to that descriptor
// (openat, linkat, renameat), so the directory checked is the directory used
// even when someone swaps a directory on the way for a link afterwards.
//
// Header only: the link library (the packet trace) and the programs' helpers
// (common/) build it in each, as neither may reach the other's internals.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>
#include <utility>
#include <vector>

namespace tidewren::held_path {

// A directory reached only to look things up in: search permission is
// enough where the system has O_PATH (Linux) or O_SEARCH; elsewhere each
// directory on the way must be readable too.
#ifdef O_PATH
inline constexpr int kLookUpFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#elif defined(O_SEARCH)
inline constexpr int kLookUpFlags = O_SEARCH | O_DIRECTORY | O_CLOEXEC;
#else
inline constexpr int kLookUpFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// The most links one path may go through, as the kernel counts (ELOOP).
inline constexpr int kMostLinksFollowed = 40;

// The last component of a path and the directory that holds it, open.
class HeldEntry {
 public:
  HeldEntry() = default;
  ~HeldEntry() { Close(); }
  HeldEntry(const HeldEntry&) = delete;
  HeldEntry& operator=(const HeldEntry&) = delete;
  HeldEntry(HeldEntry&& other) noexcept { *this = std::move(other); }
  HeldEntry& operator=(HeldEntry&& other) noexcept {
    if (this != &other) {
      Close();
      directory_ = std::exchange(other.directory_, -1);
      name_ = std::move(other.name_);
      throughLink_ = other.throughLink_;
    }
    return *this;
  }

  // The directory's descriptor, -1 while nothing is held.
  int directory() const { return directory_; }
  // The entry's name in it: never a link that was to be followed; "." for
  // a path that names a directory itself ("/", "dir/.").
  const std::string& name() const { return name_; }
  // The path's last component was a link, and the entry is where it led.
  bool throughLink() const { return throughLink_; }

  void Close() {
    if (directory_ >= 0) ::close(directory_);
    directory_ = -1;
    name_.clear();
    throughLink_ = false;
  }

 private:
  friend int Hold(const std::string& path, bool followLast, HeldEntry& entry);

  int directory_ = -1;
  std::string name_;
  bool throughLink_ = false;
};

namespace detail {

// Puts the components of `path` on `pending`, the first on top.
inline void PushComponents(const std::string& path, std::vector<std::string>& pending) {
  std::size_t end = path.size();
  while (end > 0) {
    const std::size_t slash = path.rfind('/', end - 1);
    const std::size_t begin = slash == std::string::npos ? 0 : slash + 1;
    if (end > begin) pending.push_back(path.substr(begin, end - begin));
    if (slash == std::string::npos) break;
    end = slash;
  }
}

// Whether the link `link` in the directory `directory` may be followed.
inline bool LinkMayBeFollowed(int directory, const struct stat& link) {
  struct stat dir {};
  if (::fstat(directory, &dir) != 0) return false;
  const bool shared = (dir.st_mode & S_ISVTX) != 0 && (dir.st_mode & S_IWOTH) != 0;
  return !shared || link.st_uid == ::geteuid() || link.st_uid == dir.st_uid;
}

inline bool ReadLinkAt(int directory, const std::string& name, std::string& target) {
  char text[PATH_MAX];
  const ssize_t length = ::readlinkat(directory, name.c_str(), text, sizeof text - 1);
  if (length < 0) return false;
  target.assign(text, static_cast<std::size_t>(length));
  return true;
}

// Replaces the descriptor `held` with `next`; false (errno kept) when `next` failed.
inline bool Replace(int& held, int next) {
  if (next < 0) return false;
  ::close(held);
  held = next;
  return true;
}

}  // namespace detail

// Walks `path` (relative to the working directory unless it starts with
// '/'), applying the rule above to every link on the way, and holds the
// directory of its last component in `entry`. With `followLast`, a link at
// the last component is followed too (and then those its target goes
// through); without, the last component is left as it is, a link included.
// The last component need not exist. Returns 0, or: EACCES for a link that
// may not be followed, ELOOP, EAGAIN when a directory became a link between
// two steps of the walk, or errno of a step that failed (ENOENT for a
// directory on the way that is missing, ENOTDIR, EACCES ...).
inline int Hold(const std::string& path, bool followLast, HeldEntry& entry) {
  entry.Close();
  if (path.empty()) return ENOENT;
  int current = ::open(path.front() == '/' ? "/" : ".", kLookUpFlags);
  if (current < 0) return errno;
  std::vector<std::string> pending;
  detail::PushComponents(path, pending);
  if (pending.empty() || path.back() == '/') pending.insert(pending.begin(), ".");
  int linksFollowed = 0;
  bool throughLink = false;
  while (!pending.empty()) {
    const std::string component = std::move(pending.back());
    pending.pop_back();
    const bool last = pending.empty();
    struct stat st {};
    if (::fstatat(current, component.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      const int error = errno;
      if (error == ENOENT && last) {  // the entry is yet to be made
        entry.name_ = component;
        break;
      }
      ::close(current);
      return error;
    }
    if (S_ISLNK(st.st_mode) && (!last || followLast)) {
      std::string target;
      int error = 0;
      if (!detail::LinkMayBeFollowed(current, st)) {
        error = EACCES;
      } else if (++linksFollowed > kMostLinksFollowed) {
        error = ELOOP;
      } else if (!detail::ReadLinkAt(current, component, target)) {
        error = errno;
      } else if (!target.empty() && target.front() == '/' && !detail::Replace(current, ::open("/", kLookUpFlags))) {
        error = errno;
      }
      if (error != 0) {
        ::close(current);
        return error;
      }
      if (last) throughLink = true;
      const std::size_t before = pending.size();
      detail::PushComponents(target, pending);
      if (pending.size() == before && last) pending.push_back(".");  // a link to "/"
      continue;
    }
    if (last) {
      entry.name_ = component;
      break;
    }
    if (!detail::Replace(current, ::openat(current, component.c_str(), kLookUpFlags | O_NOFOLLOW))) {
      // Looked at as a directory, yet no directory to open without following
      // a link: someone swapped it for one meanwhile.
      const int error = errno == ELOOP ? EAGAIN : errno;
      ::close(current);
      return error;
    }
  }
  entry.directory_ = current;
  entry.throughLink_ = throughLink;
  return 0;
}

}  // namespace tidewren::held_path
