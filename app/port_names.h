// Where the port list gets its names: the machine's serial ports, by the
// device path the link opens, and the ports of running emulators. Routed
// through one replaceable function so that tests can list simulated ports.
#pragma once

#include <QStringList>
#include <functional>

namespace tidewren::app {

using PortNameSource = std::function<QStringList()>;

// The names to list, unsorted.
QStringList AvailablePortNames();

// Installs another source (an empty function restores the machine's) and
// returns the one it replaces.
PortNameSource SetPortNameSource(PortNameSource source);

}  // namespace tidewren::app
