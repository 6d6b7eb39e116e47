// The port connection: the open port, the delay, the line settings and
// timeouts in force and those the port had before the link opened it. The
// packet exchange reads it; the port's open and close fill it in.
#pragma once

#include <cstdint>

#include "link/protocol.h"
#include "link/serial/serial_port.h"

namespace tidewren::link {

struct PortState {
  serial::Handle PortHandle = serial::kNoPort;
  std::int32_t PortOpen = 0;
  std::int32_t CommDelay = protocol::kDelayDefault;
  serial::LineSettings LineSettings;
  serial::LineSettings SavedSettings;
  serial::Timeouts SavedTimeouts;
  serial::Timeouts ReplyTimeouts;
  serial::Timeouts FirstByteTimeouts;
  // The model code the latest answered probe read, or -1 (sAPI_ProbedModelCode).
  std::int32_t ProbedModel = -1;
};

// The process-wide port connection.
PortState& Port();

}  // namespace tidewren::link
