// The serial ports of this machine: the terminals with a hardware device
// behind them (from /sys/class/tty), and the ports that running emulators
// announce, marked as emulated.
#pragma once

#include <string>
#include <vector>

namespace tidewren::cli {

struct SerialPort {
  std::string path;
  bool emulated = false;
};

// Sorted by path without regard to case; a path appears once.
std::vector<SerialPort> ListSerialPorts();

// "/dev/ttyS0, /dev/ttyUSB0, /dev/pts/3 (emulated)", or "" when there are none.
std::string DescribePorts(const std::vector<SerialPort>& ports);

}  // namespace tidewren::cli
