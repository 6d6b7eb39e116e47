// The doctor's checks on a POSIX system, on a view of the machine that the
// program fills from the system itself and tests from a fake tree: the ports
// the port discovery found, the user, and the roots of everything else it
// reads (device files, sysfs, /proc, /run, the udev rules).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ports/port_hints.h"
#include "doctor/finding.h"
#include "doctor/port_access.h"
#include "doctor/system_roots.h"
#include "ports/serial_ports.h"

namespace tidewren::doctor {

struct Machine {
  SystemRoots roots;
  std::vector<ports::SerialPort> ports;  // as the port discovery found them, emulated ones included
  Account account;
  // The facts of a port's device file, given its path under roots.dev
  // (ports::DescribePort on a real system).
  std::function<ports::PortFacts(const std::string& file)> describePort;
};

// The findings, in this order: each hardware port's, the USB serial adapters
// that have no port, the emulators' ports, then ModemManager and brltty.
std::vector<Finding> ExamineMachine(const Machine& machine);

}  // namespace tidewren::doctor
