// The protocol's floor for an exchange: its mandated pauses, the wire time of
// its bytes at 2400 baud and the emulator's answer latency, computed by
// running the same link calls in virtual time against the emulator on a line
// like a pseudo-terminal's (no RTS; a write returns at once).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace tidewren::bench {

struct Floor {
  std::int64_t criticalPathNs = 0;  // the virtual time the calls took
  std::int64_t pausesNs = 0;        // the pauses alone
  std::int64_t wireNs = 0;          // every byte sent and received, one after another
  std::int64_t answers = 0;         // answers the device started
  std::int64_t exchanges = 0;       // packets the host sent (a dive request once, however many packets answer it)
  bool ok = false;                  // the setup and the calls succeeded
};

// Link calls on `port`; false when one of them failed.
using LinkCalls = std::function<bool(const char* port)>;

// Runs `setup`, then `calls`, in virtual time against a device on port "SIM"
// holding `dives` generated dives (seed 1, as tidewren-sim makes them); the
// floor is what `calls` took.
Floor ComputeFloor(std::int64_t latencyNs, std::size_t dives, const LinkCalls& setup,
                   const LinkCalls& calls);

}  // namespace tidewren::bench
