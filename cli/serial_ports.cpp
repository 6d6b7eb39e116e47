#include "cli/serial_ports.h"

#include <algorithm>
#include <cctype>

#include "cli/hardware_ports.h"
#include "sim/announce.h"

namespace tidewren::cli {

namespace {

std::string Lower(const std::string& text) {
  std::string lower = text;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// A device's own words, made safe to print: no control characters reach the terminal.
std::string Printable(const std::string& text) {
  std::string shown = text;
  for (char& c : shown) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) c = '?';
  }
  return shown;
}

std::string Joined(const std::vector<std::string>& texts, const char* separator) {
  std::string joined;
  for (const std::string& text : texts) {
    if (text.empty()) continue;
    if (!joined.empty()) joined += separator;
    joined += text;
  }
  return joined;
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

std::vector<SerialPort> ListSerialPorts() {
  std::vector<SerialPort> ports;
  AddHardwarePorts(ports);
  for (const std::string& path : tidewren::sim::AnnouncedPorts()) {
    SerialPort port;
    port.path = path;
    port.emulated = true;
    ports.push_back(std::move(port));
  }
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

std::string PortLine(const SerialPort& port) {
  if (port.emulated) return port.path + " (emulated)";
  std::vector<std::string> details;
  if (!port.byId.empty()) details.push_back("by-id: " + Printable(Joined(port.byId, ", ")));
  if (!port.byPath.empty()) details.push_back("by-path: " + Printable(Joined(port.byPath, ", ")));
  if (port.usb) {
    const UsbAdapter& usb = *port.usb;
    std::string text = "USB " + Printable(usb.vendorId) + ":" + Printable(usb.productId);
    const std::string names = Printable(Joined({usb.manufacturer, usb.product}, " "));
    if (!names.empty()) text += " " + names;
    if (!usb.serial.empty()) text += ", serial " + Printable(usb.serial);
    details.push_back(text);
  }
  if (details.empty()) return port.path;
  return port.path + "  (" + Joined(details, "; ") + ")";
}

}  // namespace tidewren::cli
