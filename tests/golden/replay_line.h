// The link on a simulated serial service of its own whose one port has a
// ReplayPeer at its far end, playing a capture. The port starts with RTS
// low, as the link keeps it but while it sends, so that opening and closing
// the port turn no line that a trace would not show.
#pragma once

#include <string>
#include <vector>

#include "tests/golden/capture.h"
#include "link/link_reset.h"
#include "link/serial/simulated_backend.h"
#include "tests/golden/replay_job.h"
#include "tests/golden/replay_peer.h"

namespace tidewren::testing {

class ReplayLine {
 public:
  static constexpr const char* kPort = "REPLAY1";

  explicit ReplayLine(Capture capture) : peer(std::move(capture)) {
    link::ResetLinkState(&line);
    serial::LineSettings settings = serial::SimulatedBackend::DefaultSettings();
    settings.fRtsControl = serial::kRtsDisable;
    line.AddPort(kPort, &peer, settings);
  }
  ~ReplayLine() { link::ResetLinkState(); }
  ReplayLine(const ReplayLine&) = delete;
  ReplayLine& operator=(const ReplayLine&) = delete;

  // Runs a job (replay_job.h) against the capture; its result lines.
  std::vector<std::string> Run(const std::string& job, std::int32_t delay) { return RunJob(job, delay, kPort, line); }

  serial::SimulatedBackend line;
  ReplayPeer peer;
};

}  // namespace tidewren::testing
