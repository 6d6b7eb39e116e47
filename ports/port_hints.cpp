// The parts of the port hints that do not depend on the system's error codes.
#include "ports/port_hints.h"

#include <sys/stat.h>

#include <cstdio>

#include "ports/port_hint_texts.h"

namespace tidewren::ports {

namespace hint_texts {

std::string NotASerialPortText(const std::string& port, const std::string& what) {
  return port + " is not a serial port (" + what + ")";
}

// The sentence stays first, so the fault is read before the advice. For /dev/ptmx the result has
// three entries: the sentence, the emulator hint and the port list; for the other kinds it has
// two.
std::vector<std::string> NotSerialHints(const std::string& sentence, const PortFacts& facts) {
  std::vector<std::string> hints{sentence};
  for (std::string& suggestion : SerialPortSuggestions(facts)) hints.push_back(std::move(suggestion));
  return hints;
}

// Gives exactly one hint in each case. An empty facts.portsHere is read as "no ports", so the
// caller has to gather the list before calling.
std::vector<std::string> MissingHints(const std::string& port, const PortFacts& facts) {
  // An empty name: nothing was chosen (the window's list is empty) or given.
  if (port.empty()) {
    return {facts.portsHere.empty() ? "no port was named, and there is no serial port on this machine; is the cable "
                                      "plugged in?"
                                    : "no port was named; the ports on this machine: " + facts.portsHere};
  }
  if (facts.portsHere.empty()) {
    return {"there is no " + port + " and no serial port at all on this machine; is the cable plugged in?"};
  }
  return {"there is no " + port + "; the ports on this machine: " + facts.portsHere};
}

std::string PortsHere(const PortFacts& facts) {
  return facts.portsHere.empty() ? "there is no serial port on this machine; is the cable plugged in?"
                                 : "the serial ports on this machine: " + facts.portsHere;
}

std::string Octal(unsigned mode) {
  // The mask leaves at most four octal digits, so eight bytes hold them and the final zero. It
  // also drops the file type bits: 0100660 gives "0660", and 04755 gives "4755".
  char text[8];
  std::snprintf(text, sizeof text, "%04o", mode & 07777u);
  return text;
}

std::string Quoted(const std::string& name) { return "'" + name + "'"; }

std::string WentAway(const std::string& port, const PortFacts& facts) {
  // The kind is looked up after the failure, so kMissing means the device node has vanished too.
  // If the node is still there, the remark is left out and the rest of the sentence stands.
  return "the cable or the dive computer went away from " + port +
         (facts.kind == PortKind::kMissing ? " (the port is gone)" : "") +
         ": unplugged, or its USB adapter lost power or was reset; plug it in again, check that the dive " +
         "computer sits in the cable, and try again";
}

}  // namespace hint_texts

using hint_texts::NotASerialPortText;

namespace {

// Linux device numbers of the two terminal devices that are not lines of their own.
constexpr unsigned kTtyAuxMajor = 5;
constexpr unsigned kOwnTerminalMinor = 0;     // /dev/tty
constexpr unsigned kPtyMultiplexerMinor = 2;  // /dev/ptmx

}  // namespace

std::string HolderText(const PortHolder& holder) { return holder.name + " (pid " + holder.pid + ")"; }

// Expects the whole st_mode, since the type bits decide; permission bits alone would end in
// kOtherNode. It never returns kMissing or kUnknown: DescribePort sets those itself when stat
// fails.
PortKind KindOf(unsigned statMode, unsigned deviceMajor, unsigned deviceMinor) {
  switch (statMode & S_IFMT) {
    case S_IFREG:
      return PortKind::kRegularFile;
    case S_IFDIR:
      return PortKind::kDirectory;
    case S_IFCHR:
      if (deviceMajor == kTtyAuxMajor && deviceMinor == kOwnTerminalMinor) return PortKind::kOwnTerminal;
      if (deviceMajor == kTtyAuxMajor && deviceMinor == kPtyMultiplexerMinor) return PortKind::kPtyMultiplexer;
      // Device 5:1 or 4:64 ends here, but so does a character device that is no terminal, such as
      // /dev/null (1:3). Those are told apart only when opening them fails with ENOTTY.
      return PortKind::kSerialDevice;
    default:
      return PortKind::kOtherNode;
  }
}

std::optional<std::string> NotASerialPort(const std::string& port, PortKind kind) {
  switch (kind) {
    case PortKind::kRegularFile:
      return NotASerialPortText(port, "a regular file");
    case PortKind::kDirectory:
      return NotASerialPortText(port, "a directory");
    case PortKind::kOtherNode:
      return NotASerialPortText(port, "a block device, pipe or socket");
    case PortKind::kOwnTerminal:
      return NotASerialPortText(port, "the opening process's own terminal");
    case PortKind::kPtyMultiplexer:
      return NotASerialPortText(port, "the multiplexer that hands out new pseudo-terminals");
    // These kinds give no sentence, so MakePortHints goes on to its rules by system error; a
    // missing port thus reaches MissingHints on ENOENT.
    case PortKind::kMissing:
    case PortKind::kUnknown:
    case PortKind::kSerialDevice:
      break;
  }
  return std::nullopt;
}

std::vector<std::string> SerialPortSuggestions(const PortFacts& facts) {
  std::vector<std::string> hints;
  if (facts.kind == PortKind::kPtyMultiplexer) {
    hints.push_back("for the emulator, use the /dev/pts/N path that tidewren-sim prints");
  }
  hints.push_back(hint_texts::PortsHere(facts));
  return hints;
}

}  // namespace tidewren::ports
