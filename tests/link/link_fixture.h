// A link on the simulated serial service with one port, "SIM1", already open
// and set up as the port connection leaves it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "link/packets.h"
#include "link/port.h"
#include "link/serial/simulated_backend.h"
#include "tests/support/simulated_line.h"

namespace tidewren::testing {

using Bytes = std::vector<std::uint8_t>;
using serial::Ms;
using serial::Op;

class LinkFixture : public ::testing::Test, public SimulatedLine {
 protected:
  void SetUp() override { sim.AddPort(kPort); }

  // Opens the port directly on the service, with the link's working settings.
  void OpenDirectly() {
    link::Port().PortHandle = sim.Open(kPort);
    ASSERT_NE(link::Port().PortHandle, serial::kNoPort);
    link::Port().LineSettings = serial::SimulatedBackend::DefaultSettings();
    link::Port().LineSettings.BaudRate = 2400;
    link::Port().LineSettings.Parity = serial::kOddParity;
    link::Port().LineSettings.fRtsControl = serial::kRtsDisable;
    link::Port().ReplyTimeouts = {0, 80, 900, 0, 0};
    link::Port().FirstByteTimeouts = {serial::kMaxTimeout, serial::kMaxTimeout, 2000, 0, 0};
    link::Port().PortOpen = 1;
    sim.ClearTrace();
  }

  void Send(const Bytes& command) {
    std::copy(command.begin(), command.end(), link::Buffers().SendBuffer);
  }

  Bytes Reply(int length) const {
    return Bytes(link::Buffers().ReplyBuffer, link::Buffers().ReplyBuffer + length);
  }

  // Trace entries of one kind of call.
  std::vector<serial::TraceEntry> Calls(Op op) const {
    std::vector<serial::TraceEntry> out;
    for (const auto& e : sim.Trace()) {
      if (e.op == op) out.push_back(e);
    }
    return out;
  }
};

}  // namespace tidewren::testing
