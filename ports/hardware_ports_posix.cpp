#include "ports/hardware_ports.h"
#include "ports/sysfs.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#if defined(TIDEWREN_HAVE_LIBUDEV)
#include <libudev.h>
#endif

namespace tidewren::ports {

namespace {

constexpr const char* kTtyClass = "/sys/class/tty";

// The first bytes of a small sysfs attribute, or "" when it cannot be read.
std::string ReadAttribute(int directory, const std::string& path) {
  const int fd = ::openat(directory, path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return {};
  char buffer[32];
  const ssize_t length = ::read(fd, buffer, sizeof buffer);
  ::close(fd);
  return length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : std::string();
}

// A terminal a user can pick as a serial port: one that a driver registered
// for a device (virtual consoles and pseudo-terminals have no device link),
// and, where the serial core says what UART is behind it, one with a UART: the
// kernel registers ttyS0..ttyS31 whether or not the hardware is there, and
// gives the absent ones type 0.
bool IsSerialDevice(int ttyClass, const char* name) {
  const std::string entry(name);
  if (::faccessat(ttyClass, (entry + "/device").c_str(), F_OK, 0) != 0) return false;
  const std::string type = ReadAttribute(ttyClass, entry + "/type");
  return type.empty() || std::strtol(type.c_str(), nullptr, 10) != 0;
}

// The kernel names of the serial devices, in directory order. Only the entry
// names and two small attributes of each are read: a machine has about a
// hundred terminals, nearly all of them consoles and pseudo-terminals.
std::vector<std::string> SerialDeviceNames() {
  std::vector<std::string> names;
  DIR* directory = ::opendir(kTtyClass);
  if (directory == nullptr) return names;
  const int ttyClass = ::dirfd(directory);
  while (const dirent* entry = ::readdir(directory)) {
    if (entry->d_name[0] == '.') continue;
    if (IsSerialDevice(ttyClass, entry->d_name)) names.emplace_back(entry->d_name);
  }
  ::closedir(directory);
  return names;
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
  // The interface's driver is the kernel module's name ("ch341"); the serial
  // port below it may carry another ("ch341-uart").
  if (udev_device* interface = udev_device_get_parent_with_subsystem_devtype(tty, "usb", "usb_interface")) {
    if (const char* syspath = udev_device_get_syspath(interface)) adapter.driver = BoundDriver(syspath);
  }
  return adapter;
}

// ModemManager takes "1" and "true" for a set flag.
bool FlagSet(const char* value) {
  return value != nullptr && (std::strcmp(value, "1") == 0 || strcasecmp(value, "true") == 0);
}

// What udev knows of the port beside its name: its device node, its stable
// names and the USB adapter behind it. Nothing is added when udev does not
// know the device.
void AddUdevDetails(udev* context, const std::string& name, SerialPort& port) {
  if (context == nullptr) return;
  udev_device* device = udev_device_new_from_subsystem_sysname(context, "tty", name.c_str());
  if (device == nullptr) return;
  if (const char* node = udev_device_get_devnode(device)) port.path = node;
  AddStableNames(DeviceLinks(device), port);
  port.usb = UsbAdapterOf(device);
  port.modemManagerIgnores = FlagSet(udev_device_get_property_value(device, "ID_MM_DEVICE_IGNORE"));
  udev_device_unref(device);
}

#endif

}  // namespace

void AddHardwarePorts(std::vector<SerialPort>& ports, [[maybe_unused]] PortDetails details) {
  const std::vector<std::string> names = SerialDeviceNames();
  if (names.empty()) return;
#if defined(TIDEWREN_HAVE_LIBUDEV)
  udev* context = details == PortDetails::kAll ? udev_new() : nullptr;
#endif
  for (const std::string& name : names) {
    SerialPort port;
    port.path = "/dev/" + name;
#if defined(TIDEWREN_HAVE_LIBUDEV)
    AddUdevDetails(context, name, port);
#endif
    ports.push_back(std::move(port));
  }
#if defined(TIDEWREN_HAVE_LIBUDEV)
  if (context != nullptr) udev_unref(context);
#endif
}

}  // namespace tidewren::ports
