#include "port_names.h"

#include <utility>

#include "ports/serial_ports.h"

namespace tidewren::app {

namespace {

// The names the link opens ("/dev/ttyUSB0", "COM3"), emulated ports included:
// the ports `tidewren-cli ports` lists.
QStringList MachinePortNames() {
  QStringList names;
  for (const ports::SerialPort& port : ports::ListSerialPorts(ports::PortDetails::kPathOnly)) {
    names << QString::fromLocal8Bit(port.path.c_str());
  }
  return names;
}

PortNameSource& CurrentSource() {
  static PortNameSource source = MachinePortNames;
  return source;
}

}  // namespace

QStringList AvailablePortNames() { return CurrentSource()(); }

PortNameSource SetPortNameSource(PortNameSource source) {
  if (!source) source = MachinePortNames;
  return std::exchange(CurrentSource(), std::move(source));
}

}  // namespace tidewren::app
