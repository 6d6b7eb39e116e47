#include "cli/serial_ports.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#elif defined(TIDEWREN_HAVE_LIBUDEV)
#include <libudev.h>
#endif

#include "sim/announce.h"

namespace tidewren::cli {

namespace {

std::string Lower(const std::string& text) {
  std::string lower = text;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

#if !defined(_WIN32)

// Terminals that a driver registered for a device (a UART, a USB adapter);
// virtual consoles and pseudo-terminals have no device link. Used where
// libudev is not there; finds nothing on a system without /sys.
void AddSysfsPorts(std::vector<SerialPort>& ports) {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (fs::directory_iterator entry("/sys/class/tty", ec), end; !ec && entry != end; entry.increment(ec)) {
    std::error_code statError;
    if (fs::exists(entry->path() / "device", statError)) {
      SerialPort port;
      port.path = "/dev/" + entry->path().filename().string();
      ports.push_back(std::move(port));
    }
  }
}

#endif

#if defined(TIDEWREN_HAVE_LIBUDEV)

std::string Text(const char* value) { return value == nullptr ? std::string() : std::string(value); }

std::vector<std::string> DeviceLinks(udev_device* device) {
  std::vector<std::string> links;
  udev_list_entry* entry = nullptr;
  udev_list_entry_foreach(entry, udev_device_get_devlinks_list_entry(device)) {
    links.push_back(Text(udev_list_entry_get_name(entry)));
  }
  if (links.empty()) {
    // The property holds the same names, space-separated, where the database gave no list.
    const std::string property = Text(udev_device_get_property_value(device, "DEVLINKS"));
    std::size_t from = 0;
    while (from < property.size()) {
      const std::size_t space = property.find(' ', from);
      const std::size_t end = space == std::string::npos ? property.size() : space;
      if (end > from) links.push_back(property.substr(from, end - from));
      from = end + 1;
    }
  }
  return links;
}

std::optional<UsbAdapter> UsbAdapterOf(udev_device* tty) {
  // Owned by `tty`: not to be released here.
  udev_device* usb = udev_device_get_parent_with_subsystem_devtype(tty, "usb", "usb_device");
  if (usb == nullptr) return std::nullopt;
  UsbAdapter adapter;
  adapter.vendorId = Text(udev_device_get_sysattr_value(usb, "idVendor"));
  adapter.productId = Text(udev_device_get_sysattr_value(usb, "idProduct"));
  adapter.manufacturer = Text(udev_device_get_sysattr_value(usb, "manufacturer"));
  adapter.product = Text(udev_device_get_sysattr_value(usb, "product"));
  adapter.serial = Text(udev_device_get_sysattr_value(usb, "serial"));
  return adapter;
}

// The tty devices with a parent device, as udev knows them. False when udev
// could not be asked at all.
bool AddUdevPorts(std::vector<SerialPort>& ports) {
  udev* context = udev_new();
  if (context == nullptr) return false;
  udev_enumerate* enumerate = udev_enumerate_new(context);
  if (enumerate == nullptr || udev_enumerate_add_match_subsystem(enumerate, "tty") < 0 ||
      udev_enumerate_scan_devices(enumerate) < 0) {
    if (enumerate != nullptr) udev_enumerate_unref(enumerate);
    udev_unref(context);
    return false;
  }
  udev_list_entry* entry = nullptr;
  udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate)) {
    udev_device* device = udev_device_new_from_syspath(context, udev_list_entry_get_name(entry));
    if (device == nullptr) continue;
    if (udev_device_get_parent(device) != nullptr) {
      SerialPort port;
      const char* node = udev_device_get_devnode(device);
      port.path = node != nullptr ? std::string(node) : "/dev/" + Text(udev_device_get_sysname(device));
      AddStableNames(DeviceLinks(device), port);
      port.usb = UsbAdapterOf(device);
      ports.push_back(std::move(port));
    }
    udev_device_unref(device);
  }
  udev_enumerate_unref(enumerate);
  udev_unref(context);
  return true;
}

#endif

#if defined(_WIN32)

// The machine's serial device map: one value per port, its data the port's
// name ("COM3"), which is what the link opens.
void AddSerialDeviceMap(std::vector<SerialPort>& ports) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_QUERY_VALUE, &key) !=
      ERROR_SUCCESS) {
    return;  // no serial port has ever been there
  }
  for (DWORD index = 0;; ++index) {
    char valueName[256];
    DWORD valueNameLength = sizeof valueName;
    BYTE data[256];
    DWORD dataLength = sizeof data - 1;
    DWORD type = 0;
    const LONG result = RegEnumValueA(key, index, valueName, &valueNameLength, nullptr, &type, data, &dataLength);
    if (result == ERROR_NO_MORE_ITEMS) break;
    if (result != ERROR_SUCCESS || type != REG_SZ) continue;  // too long, or not a name: not a port of ours
    data[dataLength] = 0;
    SerialPort port;
    port.path = reinterpret_cast<const char*>(data);
    if (!port.path.empty()) ports.push_back(std::move(port));
  }
  RegCloseKey(key);
}

#endif

void AddHardwarePorts(std::vector<SerialPort>& ports) {
#if defined(_WIN32)
  AddSerialDeviceMap(ports);
#else
#if defined(TIDEWREN_HAVE_LIBUDEV)
  if (AddUdevPorts(ports)) return;
#endif
  AddSysfsPorts(ports);
#endif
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
