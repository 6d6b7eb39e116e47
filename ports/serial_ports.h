// The serial ports a user can pick, found the same way for every program: the
// machine's serial devices (USB adapters, and UARTs that are really there;
// enumerated with libudev where it is available, else from /sys/class/tty; on
// Windows the COM names of the registry's serial device map, with what SetupAPI
// knows of each), and the ports that running emulators announce, marked as
// emulated. For each hardware port, its stable names under /dev/serial and, for
// a USB adapter, what the adapter says about itself and the driver it has.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tidewren::ports {

// The USB device behind an adapter's port, as its descriptors name it.
struct UsbAdapter {
  std::string vendorId;   // four hex digits, as sysfs gives them ("0403")
  std::string productId;  // "6001"
  std::string manufacturer;
  std::string product;
  std::string serial;
  // The driver bound to the adapter: on Linux the kernel driver of its USB
  // interface ("ftdi_sio", "ch341"), on Windows the driver's service name.
  std::string driver{};
};

struct SerialPort {
  std::string path;  // what the link opens: "/dev/ttyUSB0", "COM3"
  bool emulated = false;
  std::vector<std::string> byId;    // links under /dev/serial/by-id
  std::vector<std::string> byPath;  // links under /dev/serial/by-path
  std::optional<UsbAdapter> usb;
  // Windows: the name Device Manager shows ("USB Serial Port (COM3)").
  std::string friendlyName{};
  // Linux: udev marked the device ID_MM_DEVICE_IGNORE, so ModemManager leaves it alone.
  bool modemManagerIgnores = false;
};

// What to find out about each port: all there is, or its path alone (the
// window's list, which needs nothing more and asks no device database).
enum class PortDetails { kAll, kPathOnly };

// Sorted by path without regard to case; a path appears once.
std::vector<SerialPort> ListSerialPorts(PortDetails details = PortDetails::kAll);

// Files `links` (a device's symlinks, as udev names them) under the port's
// by-id and by-path names, in their given order; other links are left out.
void AddStableNames(const std::vector<std::string>& links, SerialPort& port);

}  // namespace tidewren::ports
