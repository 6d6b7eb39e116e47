#include "cli/serial_ports.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "sim/announce.h"

namespace tidewren::cli {

namespace {

std::string Lower(const std::string& text) {
  std::string lower = text;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// Terminals that a driver registered for a device (a UART, a USB adapter);
// virtual consoles and pseudo-terminals have no device link.
void AddHardwarePorts(std::vector<SerialPort>& ports) {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (fs::directory_iterator entry("/sys/class/tty", ec), end; !ec && entry != end; entry.increment(ec)) {
    std::error_code statError;
    if (fs::exists(entry->path() / "device", statError)) {
      ports.push_back({"/dev/" + entry->path().filename().string(), false});
    }
  }
}

}  // namespace

std::vector<SerialPort> ListSerialPorts() {
  std::vector<SerialPort> ports;
  AddHardwarePorts(ports);
  for (const std::string& path : tidewren::sim::AnnouncedPorts()) ports.push_back({path, true});
  std::stable_sort(ports.begin(), ports.end(), [](const SerialPort& a, const SerialPort& b) {
    return Lower(a.path) < Lower(b.path);
  });
  ports.erase(std::unique(ports.begin(), ports.end(),
                          [](const SerialPort& a, const SerialPort& b) { return a.path == b.path; }),
              ports.end());
  return ports;
}

std::string DescribePorts(const std::vector<SerialPort>& ports) {
  std::string text;
  for (const SerialPort& port : ports) {
    if (!text.empty()) text += ", ";
    text += port.path + (port.emulated ? " (emulated)" : "");
  }
  return text;
}

}  // namespace tidewren::cli
