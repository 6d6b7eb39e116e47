// The packet exchange: the send and reply buffers, sending a packet with its
// checksum, receiving a reply or a stream packet, and the pause after a packet.
#pragma once

#include <cstdint>

#include "link/trace.h"

namespace tidewren::link {

inline constexpr int kSendBufferSize = 40;
inline constexpr int kReplyBufferSize = 133;
inline constexpr int kStreamPacketSize = 40;
inline constexpr int kStreamPacketMaxData = kStreamPacketSize - 3;  // 37

struct PacketBuffers {
  std::uint8_t SendBuffer[kSendBufferSize] = {};
  std::uint8_t ReplyBuffer[kReplyBufferSize] = {};
};

// The process-wide packet buffers.
PacketBuffers& Buffers();

std::uint8_t PacketChecksum(const std::uint8_t* bytes, std::int32_t count);
std::int32_t SetLineDirection(std::int32_t direction);
std::int32_t SendPacket(std::int32_t length);
std::int32_t ReceiveReply(std::int32_t length);
// How a fixed-length reply ended, and how many of its bytes came.
struct ReplyReceipt {
  trace::Received ending = trace::Received::kNotSet;
  std::uint32_t bytes = 0;
};
// ReceiveReply, telling also how the reply ended.
std::int32_t ReceiveReply(std::int32_t length, ReplyReceipt& receipt);
// The data length of the stream packet received into `packet`, 0 for the
// end packet, -1 on failure with the error set.
std::int32_t ReceiveStreamPacket(std::uint8_t* packet);
std::int32_t FailAndClose();
// The pause after a packet: CommDelay x 5 + 30 ms, within 0 and INT32_MAX ms.
std::int32_t PacketPauseMs();
// Drops whatever came in and was not read (a stray byte, a late reply, the
// tail of an interrupted stream) so that it never reaches the next reply.
void DiscardPendingInput();

}  // namespace tidewren::link
