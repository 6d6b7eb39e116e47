// The link on a simulated serial service of its own, in virtual time, with
// the emulated dive computer ready to stand at the far end of a port. The
// link's state uses this service while the line lives and is reset when it
// goes. Fixtures and per-case benches derive from it.
#pragma once

#include <string>

#include "link/link_reset.h"
#include "link/serial/simulated_backend.h"
#include "sim/device.h"
#include "sim/device_peer.h"
#include "tidewren/sapi.h"

namespace tidewren::testing {

class SimulatedLine {
 public:
  static constexpr const char* kPort = "SIM1";

  SimulatedLine() { link::ResetLinkState(&sim); }
  ~SimulatedLine() { link::ResetLinkState(); }
  SimulatedLine(const SimulatedLine&) = delete;
  SimulatedLine& operator=(const SimulatedLine&) = delete;

  // Makes the port exist with the emulated dive computer at its far end; the
  // port's settings and timeouts start as given.
  void AddDevicePort(const std::string& name = kPort,
                     const serial::LineSettings& initial = serial::SimulatedBackend::DefaultSettings(),
                     const serial::Timeouts& initialTimeouts = {}) {
    sim.AddPort(name, &peer, initial, initialTimeouts);
  }

  serial::SimulatedBackend sim;
  sim::Device device;
  sim::DevicePeer peer{device};
};

}  // namespace tidewren::testing
