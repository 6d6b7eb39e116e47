// What the doctor reads of a POSIX system's state, each from the root it
// lies under (SystemRoots): running programs, kernel modules, udev rules
// files and the USB devices. Read only, and nothing is opened but small
// regular files and folders.
#pragma once

#include <string>
#include <vector>

#include "doctor/system_roots.h"

namespace tidewren::doctor {

// The pids of the processes named `name` (their comm) that this user may see.
std::vector<long> ProcessesNamed(const std::string& proc, const std::string& name);

// Whether systemd runs `unit` ("ModemManager.service") now: it keeps
// /run/systemd/units/invocation:UNIT while the unit is active. Seen even when
// /proc hides other users' processes.
bool UnitRunning(const std::string& run, const std::string& unit);

// Whether the kernel has module `name`, loaded or built in (/sys/module/NAME).
bool ModuleLoaded(const std::string& sys, const std::string& name);

struct RulesFile {
  std::string path;  // as the system names it: "/usr/lib/udev/rules.d/85-brltty.rules"
  std::string text;
};

struct RulesFiles {
  std::vector<RulesFile> inForce;
  std::vector<std::string> masked;  // the names of /etc/udev/rules.d that mask a file
};

// The udev rules files whose names hold `word`, by name: one in
// /etc/udev/rules.d hides the one of the same name in /usr/lib/udev/rules.d,
// and masks it when it is a link to /dev/null or empty. A file that cannot be
// read, or is larger than udev rules ever are, is left out.
RulesFiles FindRulesFiles(const SystemRoots& roots, const std::string& word);

struct UsbDevice {
  std::string name;  // the kernel's name, "1-2"
  std::string vendorId;
  std::string productId;
  std::string product;
  std::vector<std::string> interfaceDrivers;  // of the interfaces that have one
  bool hasTerminal = false;                   // a tty below one of its interfaces
};

// The USB devices under /sys/bus/usb/devices, root hubs and interfaces aside.
std::vector<UsbDevice> UsbDevices(const std::string& sys);

}  // namespace tidewren::doctor
