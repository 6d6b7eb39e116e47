// The packets the device answers with, as they are when nothing is wrong.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "sim/dive_log.h"
#include "sim/memory.h"

namespace tidewren::sim {

struct Packet {
  std::vector<std::uint8_t> bytes;
  std::string meaning;        // for the traffic log
  bool memoryReply = false;   // a read or write reply (stray bytes may follow it)
};

// 05 AH AL N, the N bytes from the address on, checksum.
Packet ReadReply(const Memory& memory, std::uint16_t address, std::uint8_t count);
// The same reply holding the given bytes.
Packet ReadReplyHolding(std::uint16_t address, std::span<const std::uint8_t> data);
// 07 A5 A2.
Packet EnableReply();
// 06 AH AL N, checksum.
Packet WriteReply(std::uint16_t address, std::uint8_t count);
// request byte, length, data, checksum.
Packet StreamPacket(std::uint8_t request, std::span<const std::uint8_t> data);
// request byte, 00, request byte: no dive left.
Packet EndPacket(std::uint8_t request);
// A dive's bytes in stream packets of 32 data bytes, the last with the rest.
std::vector<Packet> DivePackets(std::uint8_t request, std::span<const std::uint8_t> wire);
// The same, but the first packet carries firstLength data bytes (zero-filled
// when the dive is shorter).
std::vector<Packet> OversizeDivePackets(std::uint8_t request, std::span<const std::uint8_t> wire,
                                        std::uint8_t firstLength);

}  // namespace tidewren::sim
