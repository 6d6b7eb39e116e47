// The serial ports as tidewren-cli shows them: in `ports`, and in the hints
// after a port failed. Finding them is the port discovery's job.
#pragma once

#include <string>
#include <vector>

#include "ports/serial_ports.h"

namespace tidewren::cli {

using ports::AddStableNames;
using ports::ListSerialPorts;
using ports::SerialPort;
using ports::UsbAdapter;

// "/dev/ttyS0, /dev/ttyUSB0, /dev/pts/3 (emulated)", or "" when there are none.
std::string DescribePorts(const std::vector<SerialPort>& ports);

// The line `ports` prints for a port: the path first, then what helps to tell
// it from the others, e.g.
//   /dev/ttyUSB0  (by-id: /dev/serial/by-id/usb-FTDI_...; USB 0403:6001 FTDI FT232R USB UART, serial A1B2C3)
//   /dev/pts/3 (emulated)
std::string PortLine(const SerialPort& port);

}  // namespace tidewren::cli
