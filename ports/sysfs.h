// What sysfs says of a device that both the port discovery and the doctor
// need (POSIX systems with sysfs only).
#pragma once

#include <string>

namespace tidewren::ports {

// The driver bound to the sysfs device at `device` ("/sys/devices/.../1-2:1.0"):
// the name its driver link points to or, where it has none (a faked tree),
// the DRIVER line of its uevent; "" when no driver is bound.
std::string BoundDriver(const std::string& device);

}  // namespace tidewren::ports
