// The serial ports of this machine: the terminals with a hardware device
// behind them (enumerated with libudev where it is available, else read from
// /sys/class/tty; on Windows the COM names of the registry's serial device
// map), and the ports that running emulators announce, marked as emulated.
// For each hardware port, its stable names under /dev/serial and, for a USB
// adapter, what the adapter says about itself.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tidewren::cli {

// The USB device behind an adapter's port, as its descriptors name it.
struct UsbAdapter {
  std::string vendorId;   // four hex digits, as sysfs gives them ("0403")
  std::string productId;  // "6001"
  std::string manufacturer;
  std::string product;
  std::string serial;
};

struct SerialPort {
  std::string path;
  bool emulated = false;
  std::vector<std::string> byId;    // links under /dev/serial/by-id
  std::vector<std::string> byPath;  // links under /dev/serial/by-path
  std::optional<UsbAdapter> usb;
};

// Sorted by path without regard to case; a path appears once.
std::vector<SerialPort> ListSerialPorts();

// "/dev/ttyS0, /dev/ttyUSB0, /dev/pts/3 (emulated)", or "" when there are none.
std::string DescribePorts(const std::vector<SerialPort>& ports);

// The line `ports` prints for a port: the path first, then what helps to tell
// it from the others, e.g.
//   /dev/ttyUSB0  (by-id: /dev/serial/by-id/usb-FTDI_...; USB 0403:6001 FTDI FT232R USB UART, serial A1B2C3)
//   /dev/pts/3 (emulated)
std::string PortLine(const SerialPort& port);

// Files `links` (a device's symlinks, as udev names them) under the port's
// by-id and by-path names, in their given order; other links are left out.
void AddStableNames(const std::vector<std::string>& links, SerialPort& port);

}  // namespace tidewren::cli
