/*
 * Opens or creates a directory in two steps, the parent first and then the leaf relative to the
 * parent's descriptor, because O_NOFOLLOW guards only the last component of a path. Both path
 * functions split the path with SplitPath and pass each half through the same checks in
 * OpenPrivateDirectory. Fd closes the parent's descriptor on return, while the leaf's descriptor
 * goes to the caller, who must close it.
 */
#include "common/private_directory_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tidewren::common {

namespace {

std::string NotPrivate(const std::string& shown, const std::string& reason) {
  return shown + " is not a private directory of this user (" + reason + ")";
}

}  // namespace

Fd::~Fd() {
  if (fd_ >= 0) ::close(fd_);
}

void SplitPath(std::string path, std::string& parent, std::string& leaf) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    parent = ".";
    leaf = path;
  } else {
    // For "/ports" the slash is at 0, so the parent is "/" rather than an empty string.
    parent = slash == 0 ? "/" : path.substr(0, slash);
    leaf = path.substr(slash + 1);
  }
}

int OpenPrivateDirectory(int at, const std::string& name, const std::string& shown, std::string& why) {
  why.clear();
  Fd fd(::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0) {
    // Saved first, because fstatat may overwrite errno.
    const int error = errno;
    if (error == ENOENT) return -1;
    struct stat st {};
    // A refused symbolic link can arrive as ELOOP or as ENOTDIR, so the entry itself is looked at
    // to word the reason.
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
  // On refusal fd still owns the descriptor and closes it.
  return why.empty() ? fd.release() : -1;
}

int MakePrivateDirectory(int at, const std::string& name, const std::string& shown, std::string& error) {
  if (::mkdirat(at, name.c_str(), 0700) != 0 && errno != EEXIST) {
    error = "cannot create " + shown + ": " + std::strerror(errno);
    return -1;
  }
  const int fd = OpenPrivateDirectory(at, name, shown, error);
  // The entry can vanish between mkdirat and the open, which leaves error empty; a failure here
  // must carry a text.
  if (fd < 0 && error.empty()) error = "cannot open " + shown + ": " + std::strerror(ENOENT);
  return fd;
}

int OpenPrivateDirectoryPath(const std::string& path, std::string& why) {
  std::string parent, leaf;
  SplitPath(path, parent, leaf);
  const Fd parentFd(OpenPrivateDirectory(AT_FDCWD, parent, parent, why));
  if (parentFd.get() < 0) return -1;
  return OpenPrivateDirectory(parentFd.get(), leaf, path, why);
}

int MakePrivateDirectoryPath(const std::string& path, std::string& error) {
  std::string parent, leaf;
  SplitPath(path, parent, leaf);
  const Fd parentFd(MakePrivateDirectory(AT_FDCWD, parent, parent, error));
  if (parentFd.get() < 0) return -1;
  return MakePrivateDirectory(parentFd.get(), leaf, path, error);
}

bool ReadBounded(int fd, std::size_t limit, std::string& text) {
  // The one byte over limit reveals a longer file: with limit 4, a fifth byte makes size 5 and the
  // result false.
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

}  // namespace tidewren::common
