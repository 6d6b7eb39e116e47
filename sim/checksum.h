// The XOR checksum that ends every packet on the line, in both directions.
#pragma once

#include <cstdint>
#include <span>

namespace tidewren::sim {

constexpr std::uint8_t XorOf(std::span<const std::uint8_t> bytes) {
  std::uint8_t x = 0;
  for (std::uint8_t b : bytes) x ^= b;
  return x;
}

}  // namespace tidewren::sim
