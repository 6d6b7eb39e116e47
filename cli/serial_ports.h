// The serial ports as tidewren-cli shows them: in `ports`, and in the hints
// after a port failed; and the port that --port auto stands for. Finding them
// is the port discovery's job.
#pragma once

#include <string>
#include <vector>

#include "cli/failure.h"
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

// The port name that stands for the one USB serial adapter there is (or, with
// none, the one running emulator): --port auto, TIDEWREN_PORT=auto.
inline constexpr const char* kAutoPort = "auto";

// The port `auto` stands for among `ports`: the one USB serial adapter, or
// with no adapter the one emulated port. With none or several, a usage
// failure that lists the candidates: nothing is opened or sent to find out
// what is behind a port.
Failure ChooseAutoPort(const std::vector<SerialPort>& ports, SerialPort& chosen);

// The chosen port for the status text: "/dev/ttyUSB0 (USB 0403:6001 FTDI
// FT232R USB UART)", "/dev/pts/3 (emulated)".
std::string ChosenPortText(const SerialPort& port);

}  // namespace tidewren::cli
