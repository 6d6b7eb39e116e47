/*
 * Turns the system error of a failed open into advice, by asking the system about the device at
 * that moment. PortHints picks the branch: permission errors compare the device's group with the
 * session and the group database, busy errors search /proc for holders, and missing devices list
 * the ports present. Lookups that fail shorten the advice or leave it empty.
 */
#include "cli/port_hints.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "cli/serial_ports.h"

namespace tidewren::cli {

namespace {

// Asks what the running process holds, not what the group database says. The effective group is
// tested separately because getgroups need not include it; the first getgroups call, with size 0,
// only returns the count for the buffer.
bool SessionHasGroup(gid_t gid) {
  if (getegid() == gid) return true;
  const int count = getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  const int got = getgroups(count, groups.data());
  return got > 0 && std::find(groups.begin(), groups.begin() + got, gid) != groups.begin() + got;
}

// Reads the group database's member list, which a fresh usermod changes at once while running
// sessions keep their old groups. That difference is what lets PermissionHints advise a new login.
bool GroupListsUser(const group& entry) {
  const passwd* user = getpwuid(getuid());
  if (user == nullptr || entry.gr_mem == nullptr) return false;
  for (char** member = entry.gr_mem; *member != nullptr; ++member) {
    if (std::string(*member) == user->pw_name) return true;
  }
  return false;
}

// The order of the tests matters: a group the session already has rules out membership as the
// cause, a group joined but not yet active needs a login, and only then is joining advised. A
// group without a name is shown by its number.
std::vector<std::string> PermissionHints(const std::string& port) {
  struct stat st {};
  if (::stat(port.c_str(), &st) != 0) return {};
  const group* owner = getgrgid(st.st_gid);
  const std::string name = owner != nullptr ? owner->gr_name : std::to_string(st.st_gid);
  if (SessionHasGroup(st.st_gid)) {
    return {port + " belongs to group '" + name + "', which this session has; its permissions (ls -l " + port +
            ") still refuse access"};
  }
  if (owner != nullptr && GroupListsUser(*owner)) {
    return {port + " belongs to group '" + name + "'; you have joined it, but only a new login brings the group " +
            "into your session: log out and in again"};
  }
  return {port + " belongs to group '" + name + "'; join it with 'sudo usermod -aG " + name + " $USER', then " +
          "log out and in again (a new login is needed after joining)"};
}

std::vector<std::string> BusyHints(const std::string& port) {
  std::vector<std::string> hints;
  const std::vector<std::string> holders = PortHolders(port);
  if (!holders.empty()) {
    std::string list;
    for (const std::string& holder : holders) list += (list.empty() ? "" : ", ") + holder;
    hints.push_back(port + " is held by " + list);
  }
  hints.push_back("another program has the port open (a terminal program, another tidewren-cli, the window), " +
                  std::string("or ModemManager is probing it ('sudo systemctl stop ModemManager'); close it and try again"));
  return hints;
}

std::vector<std::string> MissingHints(const std::string& port) {
  const std::string ports = DescribePorts(ListSerialPorts());
  if (ports.empty()) return {"there is no " + port + " and no serial port at all on this machine; is the cable plugged in?"};
  return {"there is no " + port + "; the ports on this machine: " + ports};
}

// The process may have ended since it was listed; its name then reads as "?".
std::string ProcessName(const std::filesystem::path& process) {
  std::ifstream comm(process / "comm");
  std::string name;
  std::getline(comm, name);
  return name.empty() ? "?" : name;
}

}  // namespace

std::vector<std::string> PortHolders(const std::string& port) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // Resolves symbolic links, since the entries under /proc/PID/fd point to the device's real path
  // and a link's own name would match none of them.
  const fs::path device = fs::canonical(port, ec);
  if (ec) return {};
  std::vector<std::string> holders;
  const std::string self = std::to_string(getpid());
  // Processes come and go while the list is read: every step takes its error code and goes on.
  for (fs::directory_iterator process("/proc", ec), end; !ec && process != end; process.increment(ec)) {
    const std::string pid = process->path().filename().string();
    // Skips this process and the entries of /proc that are not process numbers.
    if (pid == self || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code fdError;
    // A process whose fd directory may not be read sets fdError, which ends this inner loop only;
    // the search goes on with the next process.
    for (fs::directory_iterator fd(process->path() / "fd", fdError); !fdError && fd != end; fd.increment(fdError)) {
      std::error_code linkError;
      if (fs::read_symlink(fd->path(), linkError) == device) {
        holders.push_back(ProcessName(process->path()) + " (pid " + pid + ")");
        // One match is enough: a process with several descriptors on the device is listed once.
        break;
      }
    }
  }
  return holders;
}

std::vector<std::string> PortHints(const std::string& port, int systemError) {
  switch (systemError) {
    case EACCES:
    case EPERM:
      return PermissionHints(port);
    case EBUSY:
      return BusyHints(port);
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return MissingHints(port);
    default:
      return {};
  }
}

}  // namespace tidewren::cli
