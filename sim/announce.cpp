/*
 * Lets running processes announce their ports through small files in a per-user directory, each
 * file named by the process id. Publish writes such a file, with the port on the first line and an
 * optional symlink on the second; Withdraw removes it. ReadAnnouncements walks the directory,
 * drops files whose process is gone and returns those whose port exists, and AnnouncedPorts
 * reduces them to one path each. On Windows the same functions find nothing and Publish fails.
 */
#include "sim/announce.h"

#ifndef _WIN32
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace tidewren::sim {

#ifdef _WIN32

std::string AnnounceDirectory() { return {}; }
std::vector<PortAnnouncement> ReadAnnouncements() { return {}; }
std::vector<std::string> AnnouncedPorts() { return {}; }
bool Announcement::Publish(const std::string&, const std::string&, std::string& error) {
  error = "ports are not announced on this platform";
  return false;
}
void Announcement::Withdraw() {}

#else

namespace {

bool Exists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

// Signal 0 sends nothing and just checks the process; EPERM means it exists but belongs to someone
// else.
bool ProcessAlive(long pid) { return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM); }

// Creates the directory if needed; it must end up a real directory of ours.
bool MakePrivateDirectory(const std::string& path, std::string& error) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    error = "cannot create " + path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  // EEXIST above says nothing of what is there, so the entry is checked; lstat looks at the entry
  // itself, which refuses a symlink to a directory too.
  if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
    error = path + " is not a directory of this user";
    return false;
  }
  return true;
}

bool MakeAnnounceDirectory(std::string& error) {
  const std::string ports = AnnounceDirectory();
  // mkdir makes one level at a time, so the parent comes first.
  const std::string parent = ports.substr(0, ports.rfind('/'));
  return MakePrivateDirectory(parent, error) && MakePrivateDirectory(ports, error);
}

long PidOf(const char* name) {
  char* end = nullptr;
  const long pid = std::strtol(name, &end, 10);
  // The whole name must be a number: 123 is accepted, while "..", or ".123.part" from a Publish
  // under way, gives 0 and is skipped by the reader.
  return (end != name && *end == '\0') ? pid : 0;
}

bool ReadOne(const std::string& file, long pid, PortAnnouncement& out) {
  std::ifstream in(file);
  out.pid = pid;
  if (!std::getline(in, out.port)) return false;
  std::getline(in, out.link);  // the symlink line is optional
  return true;
}

}  // namespace

std::string AnnounceDirectory() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && *runtime != '\0') return std::string(runtime) + "/tidewren/ports";
  return "/tmp/tidewren-" + std::to_string(::getuid()) + "/ports";
}

std::vector<PortAnnouncement> ReadAnnouncements() {
  std::vector<PortAnnouncement> found;
  const std::string directory = AnnounceDirectory();
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) return found;
  while (const dirent* entry = ::readdir(dir)) {
    const long pid = PidOf(entry->d_name);
    if (pid <= 0) continue;
    const std::string file = directory + "/" + entry->d_name;
    PortAnnouncement announcement;
    if (!ProcessAlive(pid)) {
      ::unlink(file.c_str());
    } else if (ReadOne(file, pid, announcement) && Exists(announcement.port)) {
      found.push_back(std::move(announcement));
    }
  }
  ::closedir(dir);
  return found;
}

bool Announcement::Publish(const std::string& port, const std::string& link, std::string& error) {
  if (!MakeAnnounceDirectory(error)) return false;
  const std::string file = AnnounceDirectory() + "/" + std::to_string(::getpid());
  const std::string temporary = AnnounceDirectory() + "/." + std::to_string(::getpid()) + ".part";
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << port << '\n';
    if (!link.empty()) out << link << '\n';
    // Buffered output may fail as late as the close, so the stream is checked after it.
    out.close();
    if (!out) {
      error = "cannot write " + temporary;
      ::unlink(temporary.c_str());
      return false;
    }
  }
  // rename replaces the final name in one step, so a reader does not see a half-written file.
  if (std::rename(temporary.c_str(), file.c_str()) != 0) {
    error = "cannot create " + file + ": " + std::strerror(errno);
    ::unlink(temporary.c_str());
    return false;
  }
  file_ = file;
  return true;
}

void Announcement::Withdraw() {
  if (file_.empty()) return;
  ::unlink(file_.c_str());
  // With the name cleared, a second call does nothing.
  file_.clear();
}

std::vector<std::string> AnnouncedPorts() {
  std::vector<std::string> paths;
  for (const PortAnnouncement& a : ReadAnnouncements()) {
    paths.push_back(!a.link.empty() && Exists(a.link) ? a.link : a.port);
  }
  return paths;
}

#endif

}  // namespace tidewren::sim
