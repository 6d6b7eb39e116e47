// Drives the device from its end of the line (a pseudo-terminal's master, or
// a serial device) in real time. The host's
// bytes get the times they would have at 2400 baud (never earlier than they
// are read), and each of the device's bytes is written at its own time; in
// between the loop sleeps in ppoll on a CLOCK_MONOTONIC deadline. The same
// ppoll wakes for hosts opening and closing the port, which the terminal is
// given to take before any host bytes read in that turn.
#pragma once

#include <csignal>
#include <cstdint>
#include <string>

#include "sim/device.h"
#include "sim/tool/host_line.h"

namespace tidewren::sim {

class RealTimeServer {
 public:
  RealTimeServer(Device& device, HostLine& terminal);

  // Serves until `stop` becomes non-zero. Signals are taken only while
  // waiting, with `waitMask` as the signal mask. False with a message when the
  // terminal fails.
  bool Run(const volatile std::sig_atomic_t& stop, const sigset_t& waitMask, std::string& error);

  // Device time: nanoseconds since the server was made.
  std::int64_t NowNs() const;

 private:
  bool ReadHost(std::string& error);
  void SendDue();
  // Waits for host input, for hosts opening or closing the port (`watched`),
  // or until the device's next byte is due.
  bool Wait(const sigset_t& waitMask, bool& readable, bool& watched, std::string& error);

  Device& device_;
  HostLine& terminal_;
  int master_;
  std::int64_t epochNs_;
  std::int64_t lastHostByteNs_ = INT64_MIN / 2;
  bool hangup_ = false;
};

}  // namespace tidewren::sim
