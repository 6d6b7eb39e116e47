// The serial service in force: the operating system's unless a test or a
// tool selects another (ResetLinkState does).
#pragma once

#include "link/serial/serial_port.h"

namespace tidewren::link {

serial::Backend& Serial();
// Selects the serial service; nullptr selects the operating system's.
void SelectSerial(serial::Backend* backend);

}  // namespace tidewren::link
