// An existing serial device or terminal that the emulator serves instead of a
// pseudo-terminal of its own: the far end of a null-modem cable, a USB
// gadget's port, or a terminal that another program (a virtual machine's
// serial port) made. The line is set raw at 2400 baud, 8 data bits, odd
// parity, 1 stop bit, with the modem lines ignored, and put back as it was
// found when the port closes.
#pragma once

#include <termios.h>

#include <string>

#include "sim/tool/host_line.h"

namespace tidewren::sim {

class DevicePort final : public HostLine {
 public:
  DevicePort() = default;
  DevicePort(const DevicePort&) = delete;
  DevicePort& operator=(const DevicePort&) = delete;
  ~DevicePort() override;

  // Opens `path` (a terminal device only) exclusively and sets the line. False
  // with a message otherwise.
  bool Open(const std::string& path, std::string& error);
  int Fd() const override { return fd_; }

 private:
  int fd_ = -1;
  bool saved_ = false;
  termios found_{};
};

}  // namespace tidewren::sim
