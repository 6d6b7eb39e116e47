#include "cli/hardware_ports.h"

#include <filesystem>
#include <system_error>

#if defined(TIDEWREN_HAVE_LIBUDEV)
#include <libudev.h>
#endif

namespace tidewren::cli {

namespace {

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

}  // namespace

void AddHardwarePorts(std::vector<SerialPort>& ports) {
#if defined(TIDEWREN_HAVE_LIBUDEV)
  if (AddUdevPorts(ports)) return;
#endif
  AddSysfsPorts(ports);
}

}  // namespace tidewren::cli
