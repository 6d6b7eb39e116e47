// Hints for a serial port that could not be opened or that failed in use:
// what tidewren-cli prints after "hint:" and what the window's status bar
// shows in its tooltip, so both programs give the same advice.
//
// The hints are a pure function of the system's error and of what the port's
// path is (PortFacts), so that every rule can be stated as a table:
// DescribePort gathers the facts from the file system and the user database,
// PortHints puts both together. The texts name no program's own controls or
// options, so they read right wherever they are shown. The system error is
// an errno value on POSIX systems and a Win32 error code on Windows; there a
// port's facts are only its kind (a COM name is taken for a serial device),
// and no holders are known.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tidewren::ports {

// What a port's path names, symlinks followed.
enum class PortKind {
  kMissing,         // nothing there (or a broken symlink)
  kUnknown,         // the path could not be looked at (a directory on the way refuses it)
  kRegularFile,
  kDirectory,
  kOtherNode,       // a block device, named pipe or socket
  kSerialDevice,    // a character device that may be a serial line, pseudo-terminal slaves included
  kOwnTerminal,     // /dev/tty: whatever terminal the opening process has
  kPtyMultiplexer,  // /dev/ptmx: hands out new pseudo-terminals
};

struct PortFacts {
  PortKind kind = PortKind::kMissing;
  // The file's owner, group and permission bits, when it exists; the
  // permission hints use them for a serial device.
  unsigned ownerUid = 0;
  std::string ownerName;  // the uid in decimal when it has no name
  unsigned groupGid = 0;
  std::string groupName;  // the gid in decimal when it has no name
  unsigned mode = 0;      // permission bits, 07777
  bool sessionHasGroup = false;    // this process runs with the group
  bool userListedInGroup = false;  // the group lists the user, so a new login brings it
  // Processes holding the port, as "name (pid N)" (gathered for EBUSY only).
  std::vector<std::string> holders;
  // The serial ports on this machine as one line, "" when there are none
  // (gathered only when a hint shows it).
  std::string portsHere;
};

// A port that has failed: while it was being opened, or once it was open.
enum class PortStage { kOpening, kInUse };

// The kind of a file from its stat mode and device numbers.
PortKind KindOf(unsigned statMode, unsigned deviceMajor, unsigned deviceMinor);

// "<port> is not a serial port (a regular file)" for a kind that cannot be
// a serial port; nullopt for one that may be (or may not exist).
std::optional<std::string> NotASerialPort(const std::string& port, PortKind kind);

// Where to find a serial port instead, for a path that is not one.
std::vector<std::string> SerialPortSuggestions(const PortFacts& facts);

// The hints for `port` after the system error `systemError` (0 when the
// system saved none) at `stage`, given the port's facts. Pure.
std::vector<std::string> MakePortHints(const std::string& port, PortStage stage, int systemError,
                                       const PortFacts& facts);

// The facts of `port` from stat, getpwuid and getgrgid; holders and
// portsHere are left empty.
PortFacts DescribePort(const std::string& port);

// A process that has the device open.
struct PortHolder {
  std::string name;  // as the process table names it, "?" when it cannot be told
  std::string pid;
};
// "name (pid N)", as the hints and the doctor show a holder.
std::string HolderText(const PortHolder& holder);

// Processes that have the device open; only those this user may look at.
// `processes`: where the process file system is mounted.
std::vector<PortHolder> PortHolders(const std::string& port, const std::string& processes = "/proc");

// Lists the serial ports on this machine as one line ("" when there are none).
using PortLister = std::function<std::string()>;

// MakePortHints on the port's facts as they are now, with the holders and
// the port list gathered when the hints need them.
std::vector<std::string> PortHints(const std::string& port, PortStage stage, int systemError,
                                   const PortLister& listPorts);

}  // namespace tidewren::ports
