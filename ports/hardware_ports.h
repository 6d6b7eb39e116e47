// The machine's own serial ports, without the emulated ones: one
// implementation for POSIX systems (libudev, else /sys/class/tty) and one for
// Windows (the registry's serial device map).
#pragma once

#include <vector>

#include "ports/serial_ports.h"

namespace tidewren::ports {

// Appends the ports found, unsorted.
void AddHardwarePorts(std::vector<SerialPort>& ports, PortDetails details);

}  // namespace tidewren::ports
