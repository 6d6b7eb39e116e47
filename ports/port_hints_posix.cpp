// The port hints on POSIX systems: the rules by errno value, and the facts
// of a port from stat, the user database and /proc.
#include "ports/port_hints.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "common/shell_command.h"
#include "ports/port_hint_texts.h"

namespace tidewren::ports {

namespace {

using hint_texts::MissingHints;
using hint_texts::NotASerialPortText;
using hint_texts::NotSerialHints;
using hint_texts::PortsHere;
using hint_texts::WentAway;

using hint_texts::kGroupReadWrite;
using hint_texts::kOthersReadWrite;
using hint_texts::Octal;
using hint_texts::Quoted;

std::vector<std::string> PermissionHints(const std::string& port, const PortFacts& facts) {
  if (facts.kind == PortKind::kUnknown) {
    return {"a directory on the way to " + port + " refuses this user (ls -ld each directory of the path)"};
  }
  if (facts.kind != PortKind::kSerialDevice) return {};
  const std::string mode = " (mode " + Octal(facts.mode) + ")";
  if ((facts.mode & kOthersReadWrite) == kOthersReadWrite) {
    return {port + " lets everyone read and write it" + mode + ", yet the system refused: an access list " + "(" +
            common::ShellCommand({"getfacl", port}) + ") or a security module refuses this user"};
  }
  const bool groupMayUse = (facts.mode & kGroupReadWrite) == kGroupReadWrite && facts.groupGid != 0;
  if (!groupMayUse) {
    const std::string who = (facts.mode & kGroupReadWrite) == kGroupReadWrite
                                ? "its owner " + Quoted(facts.ownerName) + " and the system group 'root'"
                                : "its owner " + Quoted(facts.ownerName);
    return {port + " may be opened only by " + who + mode,
            "users usually get access through a group such as 'dialout' that may read and write the port, or a " +
                std::string("udev rule that gives the port such a group or mode; ask the machine's administrator")};
  }
  const std::string group = Quoted(facts.groupName);
  if (facts.sessionHasGroup) {
    return {port + " belongs to group " + group + ", which this session has; its permissions (" +
            common::ShellCommand({"ls", "-l", port}) + ") still refuse access"};
  }
  if (facts.userListedInGroup) {
    return {port + " belongs to group " + group + "; you have joined it, but only a new login brings the group " +
            "into your session: log out and in again"};
  }
  return {port + " belongs to group " + group + "; join it with '" +
          common::ShellCommand({"sudo", "usermod", "-aG", facts.groupName}) +
          " $USER', then log out and in again (a new login is needed after joining)"};
}

std::vector<std::string> BusyHints(const std::string& port, const PortFacts& facts) {
  std::vector<std::string> hints;
  if (!facts.holders.empty()) {
    std::string list;
    for (const std::string& holder : facts.holders) list += (list.empty() ? "" : ", ") + holder;
    hints.push_back(port + " is held by " + list);
  }
  hints.push_back("another program has the port open (a terminal program, a tidewren-cli command, a Tidewren " +
                  std::string("window), or ModemManager is probing it ('sudo systemctl stop ModemManager'); close it ") +
                  "and try again");
  return hints;
}

bool SessionHasGroup(gid_t gid) {
  if (getegid() == gid) return true;
  const int count = getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  const int got = getgroups(count, groups.data());
  return got > 0 && std::find(groups.begin(), groups.begin() + got, gid) != groups.begin() + got;
}

bool GroupListsUser(const group& entry) {
  const passwd* user = getpwuid(getuid());
  if (user == nullptr || entry.gr_mem == nullptr) return false;
  for (char** member = entry.gr_mem; *member != nullptr; ++member) {
    if (std::string(*member) == user->pw_name) return true;
  }
  return false;
}

// The path that a process's descriptor link shows for the file `port` names:
// the symlinks of its last part followed one by one, each folder made
// canonical. The same as std::filesystem::canonical, without asking
// realpath() for a path whose last link leads out of its tree (which
// umockdev's preloaded realpath cannot take); empty when it cannot be told.
std::filesystem::path OpenedPath(const std::filesystem::path& port) {
  namespace fs = std::filesystem;
  constexpr int kMaxLinks = 40;  // as the kernel's limit on nested symlinks
  std::error_code ec;
  fs::path path = fs::absolute(port, ec);
  if (ec) return {};
  for (int link = 0; link <= kMaxLinks; ++link) {
    const fs::path folder = fs::canonical(path.parent_path(), ec);
    if (ec) return {};
    path = folder / path.filename();
    const fs::file_status status = fs::symlink_status(path, ec);
    if (ec) return {};
    if (!fs::is_symlink(status)) return path;
    const fs::path target = fs::read_symlink(path, ec);
    if (ec) return {};
    path = target.is_absolute() ? target : folder / target;
  }
  return {};
}

// True when the descriptor `fd` (a /proc/PID/fd entry) has the file `wanted`
// open. The path the entry shows is no identity: a process in another root
// or mount namespace (a chroot with a pseudo-terminal instance of its own)
// shows "/dev/pts/0" for a file that is not ours. What identifies it is the
// file system it lives on and, for a device node, the device it stands for
// (else the node itself). Only an entry whose last name is the device's is
// looked at, so that no other open file (one on a stalled network share,
// say) is ever asked for its attributes.
bool HoldsFile(const std::filesystem::path& fd, const std::string& name, const struct stat& wanted) {
  std::error_code ec;
  const std::filesystem::path shown = std::filesystem::read_symlink(fd, ec);
  if (ec || shown.filename() != name) return false;
  struct stat held {};
  if (::stat(fd.c_str(), &held) != 0 || held.st_dev != wanted.st_dev) return false;
  if (S_ISCHR(wanted.st_mode)) return S_ISCHR(held.st_mode) && held.st_rdev == wanted.st_rdev;
  return held.st_ino == wanted.st_ino;
}

std::string ProcessName(const std::filesystem::path& process) {
  std::ifstream comm(process / "comm");
  std::string name;
  std::getline(comm, name);
  return name.empty() ? "?" : name;
}

}  // namespace

std::vector<std::string> MakePortHints(const std::string& port, PortStage stage, int systemError,
                                       const PortFacts& facts) {
  if (stage == PortStage::kInUse) {
    // The port was open: a line that now fails at the system's level has lost its device.
    if (systemError == EIO || systemError == ENXIO || systemError == ENODEV) return {WentAway(port, facts)};
    return {};
  }
  // Whatever the error, a path that is no serial port is the first thing to fix.
  if (const std::optional<std::string> sentence = NotASerialPort(port, facts.kind)) {
    return NotSerialHints(*sentence, facts);
  }
  switch (systemError) {
    case EACCES:
    case EPERM:
      return PermissionHints(port, facts);
    case EBUSY:
      return BusyHints(port, facts);
    case ENOENT:
      return MissingHints(port, facts);
    case ENXIO:
    case ENODEV:
      // The device file names hardware that is not there (an unplugged USB adapter).
      if (facts.kind == PortKind::kMissing) return MissingHints(port, facts);
      return {"no device answers behind " + port + ": the USB adapter it stands for was unplugged, or the " +
                  "port has no hardware; plug the cable in again",
              PortsHere(facts)};
    case EIO:
      return {WentAway(port, facts)};
    case ENOTTY:
      return NotSerialHints(NotASerialPortText(port, "a device that is not a terminal"), facts);
    default:
      return {};
  }
}

PortFacts DescribePort(const std::string& port) {
  PortFacts facts;
  struct stat st {};
  if (::stat(port.c_str(), &st) != 0) {
    facts.kind = errno == ENOENT || errno == ENOTDIR ? PortKind::kMissing : PortKind::kUnknown;
    return facts;
  }
  facts.kind = KindOf(st.st_mode, major(st.st_rdev), minor(st.st_rdev));
  facts.ownerUid = st.st_uid;
  facts.groupGid = st.st_gid;
  facts.mode = st.st_mode & 07777u;
  const passwd* owner = getpwuid(st.st_uid);
  facts.ownerName = owner != nullptr ? owner->pw_name : std::to_string(st.st_uid);
  const group* entry = getgrgid(st.st_gid);
  facts.groupName = entry != nullptr ? entry->gr_name : std::to_string(st.st_gid);
  facts.sessionHasGroup = SessionHasGroup(st.st_gid);
  facts.userListedInGroup = entry != nullptr && GroupListsUser(*entry);
  return facts;
}

std::vector<PortHolder> PortHolders(const std::string& port, const std::string& processes) {
  namespace fs = std::filesystem;
  const fs::path device = OpenedPath(port);
  struct stat wanted {};
  if (device.empty() || ::stat(device.c_str(), &wanted) != 0) return {};
  const std::string name = device.filename().string();
  std::error_code ec;
  std::vector<PortHolder> holders;
  const std::string self = std::to_string(getpid());
  // Processes come and go while the list is read: every step takes its error code and goes on.
  for (fs::directory_iterator process(processes, ec), end; !ec && process != end; process.increment(ec)) {
    const std::string pid = process->path().filename().string();
    if (pid == self || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code fdError;
    for (fs::directory_iterator fd(process->path() / "fd", fdError); !fdError && fd != end; fd.increment(fdError)) {
      if (HoldsFile(fd->path(), name, wanted)) {
        holders.push_back({ProcessName(process->path()), pid});
        break;
      }
    }
  }
  return holders;
}

std::vector<std::string> PortHints(const std::string& port, PortStage stage, int systemError,
                                   const PortLister& listPorts) {
  PortFacts facts = DescribePort(port);
  if (stage == PortStage::kOpening) {
    if (systemError == EBUSY) {
      for (const PortHolder& holder : PortHolders(port)) facts.holders.push_back(HolderText(holder));
    }
    const bool listed =
        facts.kind != PortKind::kSerialDevice || systemError == ENXIO || systemError == ENODEV || systemError == ENOTTY;
    if (listed && listPorts) facts.portsHere = listPorts();
  }
  return MakePortHints(port, stage, systemError, facts);
}

}  // namespace tidewren::ports
