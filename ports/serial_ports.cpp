/*
 * Gathers the hardware ports and then the ports that emulators announce into one list, orders it
 * by path and drops repeats, and sorts a device's symlinks into its stable names.
 */
#include "ports/serial_ports.h"

#include <algorithm>
#include <cctype>

#include "ports/announce.h"
#include "ports/hardware_ports.h"

namespace tidewren::ports {

namespace {

std::string Lower(const std::string& text) {
  std::string lower = text;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

}  // namespace

void AddStableNames(const std::vector<std::string>& links, SerialPort& port) {
  for (const std::string& link : links) {
    if (link.rfind("/dev/serial/by-id/", 0) == 0) {
      port.byId.push_back(link);
    } else if (link.rfind("/dev/serial/by-path/", 0) == 0) {
      port.byPath.push_back(link);
    }
  }
}

std::vector<SerialPort> ListSerialPorts(PortDetails details) {
  std::vector<SerialPort> ports;
  AddHardwarePorts(ports, details);
  for (const std::string& path : AnnouncedPorts()) {
    SerialPort port;
    port.path = path;
    port.emulated = true;
    ports.push_back(std::move(port));
  }
  // Hardware ports were added first and the sort is stable, so where an emulator announces the
  // same path the hardware entry stays ahead, and std::unique below keeps the first of equal
  // neighbours.
  std::stable_sort(ports.begin(), ports.end(), [](const SerialPort& a, const SerialPort& b) {
    return Lower(a.path) < Lower(b.path);
  });
  ports.erase(std::unique(ports.begin(), ports.end(),
                          [](const SerialPort& a, const SerialPort& b) { return a.path == b.path; }),
              ports.end());
  return ports;
}

}  // namespace tidewren::ports
