// The port hints on Windows: the rules by Win32 error code, and the kind of a
// port from its name and file attributes.
#include "ports/port_hints.h"

#include <windows.h>

#include <cctype>

#include "ports/port_hint_texts.h"

namespace tidewren::ports {

namespace {

using hint_texts::MissingHints;
using hint_texts::NotSerialHints;
using hint_texts::PortsHere;
using hint_texts::WentAway;

// "COM1" to "COM255", any case, with or without the device namespace prefix
// "\\.\": names of the serial device map, never files.
bool IsComName(const std::string& port) {
  std::string name = port;
  if (name.rfind("\\\\.\\", 0) == 0) name.erase(0, 4);
  if (name.size() < 4 || name.size() > 6) return false;
  for (std::size_t i = 0; i < 3; ++i) {
    if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i]) return false;
  }
  for (std::size_t i = 3; i < name.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
  }
  return name[3] != '0';
}

bool IsDeviceNamespace(const std::string& port) { return port.rfind("\\\\.\\", 0) == 0; }

// A port that went away while open: a USB adapter unplugged or reset. The
// USB serial driver then fails every call on the handle, most often with
// "access denied".
bool LostDevice(int systemError) {
  switch (systemError) {
    case ERROR_ACCESS_DENIED:
    case ERROR_BAD_COMMAND:
    case ERROR_GEN_FAILURE:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_DEVICE_REMOVED:
    case ERROR_FILE_NOT_FOUND:
      return true;
    default:
      return false;
  }
}

std::vector<std::string> BusyHints(const std::string& port) {
  return {port + " is in use: another program has the port open (a terminal program, a tidewren-cli command, "
                 "a Tidewren window); close it and try again"};
}

}  // namespace

std::vector<std::string> MakePortHints(const std::string& port, PortStage stage, int systemError,
                                       const PortFacts& facts) {
  if (stage == PortStage::kInUse) {
    if (LostDevice(systemError)) return {WentAway(port, facts)};
    return {};
  }
  if (const std::optional<std::string> sentence = NotASerialPort(port, facts.kind)) {
    return NotSerialHints(*sentence, facts);
  }
  switch (systemError) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return BusyHints(port);
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
      return MissingHints(port, facts);
    case ERROR_GEN_FAILURE:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_DEVICE_REMOVED:
      return {"no device answers behind " + port + ": the USB adapter it stands for was unplugged or is " +
                  "being reset; plug the cable in again",
              PortsHere(facts)};
    default:
      return {};
  }
}

PortFacts DescribePort(const std::string& port) {
  PortFacts facts;
  // A device name cannot be looked at without opening it: the opening tells.
  if (IsComName(port) || IsDeviceNamespace(port)) {
    facts.kind = PortKind::kSerialDevice;
    return facts;
  }
  const DWORD attributes = GetFileAttributesA(port.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    facts.kind = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME
                     ? PortKind::kMissing
                     : PortKind::kUnknown;
  } else {
    facts.kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PortKind::kDirectory : PortKind::kRegularFile;
  }
  return facts;
}

// Windows tells no one which process holds a device open.
std::vector<PortHolder> PortHolders(const std::string&, const std::string&) { return {}; }

std::vector<std::string> PortHints(const std::string& port, PortStage stage, int systemError,
                                   const PortLister& listPorts) {
  PortFacts facts = DescribePort(port);
  if (stage == PortStage::kOpening) {
    const bool listed = facts.kind != PortKind::kSerialDevice || systemError == ERROR_FILE_NOT_FOUND ||
                        systemError == ERROR_PATH_NOT_FOUND || systemError == ERROR_INVALID_NAME ||
                        systemError == ERROR_GEN_FAILURE || systemError == ERROR_DEVICE_NOT_CONNECTED ||
                        systemError == ERROR_DEVICE_REMOVED;
    if (listed && listPorts) facts.portsHere = listPorts();
  }
  return MakePortHints(port, stage, systemError, facts);
}

}  // namespace tidewren::ports
