// The machine's own serial ports, without the emulated ones: one
// implementation for POSIX systems (libudev, else /sys/class/tty) and one for
// Windows (the registry's serial device map).
#pragma once

#include <vector>

#include "cli/serial_ports.h"

namespace tidewren::cli {

// Appends the ports found, unsorted.
void AddHardwarePorts(std::vector<SerialPort>& ports);

}  // namespace tidewren::cli
