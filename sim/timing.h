// Time on the emulated serial line: every byte takes the protocol's byte
// time (11 bits at 2400 baud) on the wire.
#pragma once

#include <cstdint>

#include "link/protocol.h"

namespace tidewren::sim {

using protocol::kByteTimeNs;

constexpr std::int64_t Milliseconds(std::int64_t ms) { return ms * 1'000'000LL; }

// A byte with the time at which it has fully arrived at the far end.
struct TimedByte {
  std::int64_t atNs = 0;
  std::uint8_t value = 0;

  friend bool operator==(const TimedByte&, const TimedByte&) = default;
};

}  // namespace tidewren::sim
