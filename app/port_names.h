// Where the port list gets its names: the port discovery tidewren-cli uses
// too (serial devices and running emulators), by the name the link opens.
// Routed through one replaceable function so that tests can list simulated
// ports.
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
