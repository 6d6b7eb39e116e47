// Time on the emulated serial line: 2400 baud, 8 data bits, odd parity, one
// stop bit, so every byte takes 11 bit times on the wire.
#pragma once

#include <cstdint>

namespace tidewren::sim {

inline constexpr std::int64_t kByteTimeNs = 11LL * 1'000'000'000LL / 2400;

constexpr std::int64_t Milliseconds(std::int64_t ms) { return ms * 1'000'000LL; }

// A byte with the time at which it has fully arrived at the far end.
struct TimedByte {
  std::int64_t atNs = 0;
  std::uint8_t value = 0;

  friend bool operator==(const TimedByte&, const TimedByte&) = default;
};

}  // namespace tidewren::sim
