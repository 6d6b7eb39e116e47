// The host's side of a dive download, written from how a host treats the
// stream: it pushes every data byte of a dive on a stack as it arrives, then
// pops 14 header bytes, profile bytes up to the 0x80 marker, and 4 trailer bytes.
#pragma once

#include <stack>
#include <vector>

#include "sim/dive_log.h"

namespace tidewren::sim::testing {

inline DecodedDive PopDive(const std::vector<std::uint8_t>& arrived) {
  std::stack<std::uint8_t> stack;
  for (std::uint8_t b : arrived) stack.push(b);
  auto pop = [&stack] {
    const std::uint8_t b = stack.top();
    stack.pop();
    return b;
  };
  DecodedDive dive;
  for (auto& b : dive.header) b = pop();
  for (std::uint8_t b = pop(); b != 0x80; b = pop()) dive.profile.push_back(b);
  for (auto& b : dive.trailer) b = pop();
  return dive;
}

struct StreamPacket {
  std::uint8_t first = 0;
  std::vector<std::uint8_t> data;
  std::uint8_t checksum = 0;
  bool checksumRight = false;
};

// Cuts a device's output into stream packets; false if the bytes run out mid-packet.
inline bool CutPackets(const std::vector<std::uint8_t>& line, std::vector<StreamPacket>& packets) {
  std::size_t i = 0;
  while (i < line.size()) {
    if (i + 2 > line.size() || i + 3 + line[i + 1] > line.size()) return false;
    StreamPacket p;
    p.first = line[i];
    const std::size_t length = line[i + 1];
    p.data.assign(line.begin() + static_cast<std::ptrdiff_t>(i + 2),
                  line.begin() + static_cast<std::ptrdiff_t>(i + 2 + length));
    p.checksum = line[i + 2 + length];
    std::uint8_t x = 0;
    for (std::size_t k = i; k < i + 2 + length; ++k) x ^= line[k];
    p.checksumRight = x == p.checksum;
    packets.push_back(std::move(p));
    i += 3 + length;
  }
  return true;
}

}  // namespace tidewren::sim::testing
