// Opening the port and looking for the interface behind it
// (sAPI_OpenCommPort), with what came back to each probe, and the one rule
// for every program that tells "the port could not be opened" from "the
// interface did not answer".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tidewren::procedures {

struct PortOpening {
  bool opened = false;
  // One SAPI_PROBE_ value for each probe sent, in order.
  std::vector<std::int32_t> probes;

  // The port itself failed (it is not there, is taken, or its settings could
  // not be read or applied): the link probes as soon as the port is ready,
  // so no probe means the port was never ready.
  bool PortRefused() const { return !opened && probes.empty(); }
};

// sAPI_OpenCommPort(port, delay), noting each probe's outcome. The link's
// probe routine is this function's while it runs, and none afterwards.
PortOpening OpenCommPort(const std::string& port, std::int32_t delay);

}  // namespace tidewren::procedures
