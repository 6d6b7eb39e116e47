/*
 * Builds the device's answers as byte sequences, each paired with a text for the traffic log. The
 * fixed leading bytes come first, then any data, and the XOR checksum last. The two dive functions
 * cut a dive's bytes into pieces and leave the framing of each piece to StreamPacket. Nothing here
 * keeps state, so the order of calls does not matter.
 */
#include "sim/answers.h"

#include <algorithm>

#include "sim/checksum.h"
#include "sim/command.h"

namespace tidewren::sim {

namespace {

std::uint8_t High(std::uint16_t a) { return static_cast<std::uint8_t>(a >> 8); }
std::uint8_t Low(std::uint16_t a) { return static_cast<std::uint8_t>(a & 0xFF); }

// The XOR is taken before the byte is appended, so it covers everything already in the packet;
// this must be the last step. Example: 07 A5 gives A2.
void AppendChecksum(std::vector<std::uint8_t>& bytes) { bytes.push_back(XorOf(bytes)); }

}  // namespace

Packet ReadReply(const Memory& memory, std::uint16_t address, std::uint8_t count) {
  const auto data = memory.Read(address, count);
  return ReadReplyHolding(address, std::span<const std::uint8_t>(data.data(), count));
}

Packet ReadReplyHolding(std::uint16_t address, std::span<const std::uint8_t> data) {
  const auto count = static_cast<std::uint8_t>(data.size());
  Packet p{{protocol::kReadCommand, High(address), Low(address), count}, "reply (read " + AddressAndCount(address, count) + ")",
           true};
  p.bytes.insert(p.bytes.end(), data.begin(), data.end());
  AppendChecksum(p.bytes);
  return p;
}

Packet EnableReply() {
  Packet p{{protocol::kWriteEnableCommand, protocol::kCommandKey}, "reply (write-enable)", false};
  AppendChecksum(p.bytes);
  return p;
}

Packet WriteReply(std::uint16_t address, std::uint8_t count) {
  Packet p{{protocol::kWriteCommand, High(address), Low(address), count}, "reply (write " + AddressAndCount(address, count) + ")",
           true};
  AppendChecksum(p.bytes);
  return p;
}

Packet StreamPacket(std::uint8_t request, std::span<const std::uint8_t> data) {
  Packet p{{request, static_cast<std::uint8_t>(data.size())},
           "stream packet (" + std::to_string(data.size()) + ")", false};
  p.bytes.insert(p.bytes.end(), data.begin(), data.end());
  AppendChecksum(p.bytes);
  return p;
}

// The third byte is also the right checksum, since request XOR 00 is the request itself.
Packet EndPacket(std::uint8_t request) { return {{request, 0x00, request}, "end of dives", false}; }

std::vector<Packet> DivePackets(std::uint8_t request, std::span<const std::uint8_t> wire) {
  std::vector<Packet> packets;
  constexpr std::size_t kChunk = protocol::kStreamPacketData;
  // 70 bytes give packets of 32, 32 and 6; an empty dive gives no packets at all.
  for (std::size_t offset = 0; offset < wire.size(); offset += kChunk) {
    const std::size_t size = std::min(kChunk, wire.size() - offset);
    packets.push_back(StreamPacket(request, wire.subspan(offset, size)));
  }
  return packets;
}

std::vector<Packet> OversizeDivePackets(std::uint8_t request, std::span<const std::uint8_t> wire,
                                        std::uint8_t firstLength) {
  const std::size_t taken = std::min<std::size_t>(firstLength, wire.size());
  std::vector<std::uint8_t> first(wire.begin(), wire.begin() + static_cast<std::ptrdiff_t>(taken));
  // With firstLength 40, a 100-byte dive goes out as 40, 32 and 28 bytes. A 30-byte dive gets ten
  // zeros here, and nothing remains for further packets.
  first.resize(firstLength, 0x00);
  std::vector<Packet> packets{StreamPacket(request, first)};
  for (Packet& p : DivePackets(request, wire.subspan(taken))) packets.push_back(std::move(p));
  return packets;
}

}  // namespace tidewren::sim
