// The port connection: the open port, the delay, the line settings and
// timeouts in force and those the port had before the link opened it.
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

void RestorePortSettings();

// A write that may change the byte the probe read: the probe's reading of it
// is no longer what the device holds.
void ForgetProbedModel(std::uint16_t address, std::int32_t count);

}  // namespace tidewren::link
