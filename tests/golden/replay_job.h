// The jobs a capture's note may name, run through the link on a port of the
// simulated line, each making the link calls the program that recorded the
// capture makes, and giving its result as lines of text:
//
//   probe            tidewren-cli probe: the open with its probes, then the
//                    model code ("model 0x0D")
//   set-model vyper  the computer-type change as the window and tidewren-cli
//   set-model gekko  set-model run it: open, write 0x24, read it back
//                    ("written 0x0A, reads back 0x0A")
//   dives            tidewren-cli dives: the open, then the dive download
//                    ("dives 2", then each dive's header, profile and trailer)
//
// Every result begins with what came back to each probe of the open
// ("probes: incomplete, answered"); a failure ends it with the link's error
// ("error 17: Device Timed Out"). The port is closed at the end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "link/serial/simulated_backend.h"

namespace tidewren::testing {

std::vector<std::string> RunJob(const std::string& job, std::int32_t delay, const std::string& port,
                                serial::SimulatedBackend& line);

}  // namespace tidewren::testing
