// Plays the host against a Device in virtual time: sends commands at 2400
// baud and collects the bytes the device schedules.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/device.h"

namespace tidewren::sim::testing {

using Bytes = std::vector<std::uint8_t>;

inline Bytes WithChecksum(Bytes bytes) {
  std::uint8_t x = 0;
  for (std::uint8_t b : bytes) x ^= b;
  bytes.push_back(x);
  return bytes;
}

// Feeds the bytes as a host transmitting from startNs on; returns the arrival
// time of the last one.
inline std::int64_t Send(Device& device, std::int64_t startNs, const Bytes& bytes) {
  std::int64_t at = startNs;
  for (std::uint8_t b : bytes) {
    at += kByteTimeNs;
    device.HostByte(at, b);
  }
  return at;
}

// Takes every byte the device has scheduled.
inline std::vector<TimedByte> Drain(Device& device) {
  std::vector<TimedByte> out;
  while (auto byte = device.TakeByte()) out.push_back(*byte);
  return out;
}

inline Bytes Values(const std::vector<TimedByte>& bytes) {
  Bytes out;
  for (const TimedByte& b : bytes) out.push_back(b.value);
  return out;
}

// Sends a command (checksum appended) and returns the answer's bytes.
inline Bytes Exchange(Device& device, std::int64_t& clockNs, const Bytes& command) {
  const std::int64_t end = Send(device, clockNs, WithChecksum(command));
  const auto answer = Drain(device);
  clockNs = (answer.empty() ? end : answer.back().atNs) + Milliseconds(600);
  return Values(answer);
}

// The probe: a read of one byte at 0x24.
inline const Bytes kProbe{0x05, 0x00, 0x24, 0x01};

}  // namespace tidewren::sim::testing
