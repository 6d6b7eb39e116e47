#include "port_names.h"

#include <QSerialPortInfo>
#include <utility>

#if defined(TIDEWREN_HAVE_ANNOUNCED_PORTS)
#include "sim/announce.h"
#endif

namespace tidewren::app {

namespace {

QStringList MachinePortNames() {
  QStringList names;
  for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts()) {
#if defined(Q_OS_WIN)
    names << port.portName();  // "COM1": what the link opens on Windows
#else
    names << port.systemLocation();  // "/dev/ttyUSB0"
#endif
  }
#if defined(TIDEWREN_HAVE_ANNOUNCED_PORTS)
  for (const std::string& port : tidewren::sim::AnnouncedPorts()) {
    names << QString::fromLocal8Bit(port.c_str());
  }
#endif
  names.removeDuplicates();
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
