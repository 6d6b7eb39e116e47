// Whether a user may read and write a serial port, judged from the device
// file's owner, group and mode and the user's groups (ports::PortFacts), as
// the system would judge an open() of it; and what to do when it would refuse.
#pragma once

#include <optional>
#include <string>

#include "ports/port_hints.h"
#include "doctor/finding.h"
#include "doctor/udev_rules.h"

namespace tidewren::doctor {

// The user the doctor speaks for.
struct Account {
  unsigned uid = 0;
  std::string name;  // as `usermod` takes it
};

// The finding of check "access" for `port`. `usb`: the adapter's ids, which
// a udev rule that gives the port a group can match.
Finding AccessFinding(const std::string& port, const ports::PortFacts& facts, const Account& account,
                      std::optional<UsbId> usb);

}  // namespace tidewren::doctor
