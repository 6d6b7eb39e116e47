// The packet exchange: the send and reply buffers, sending a packet with its
// checksum, receiving a reply or a stream packet, and the pause after a packet.
#pragma once

#include <cstdint>
#include <span>

#include "link/trace.h"

namespace tidewren::link {

inline constexpr int kSendBufferSize = 40;
inline constexpr int kReplyBufferSize = 133;
inline constexpr int kStreamPacketSize = 40;
inline constexpr int kStreamPacketMaxData = kStreamPacketSize - 3;  // 37

struct PacketBuffers {
  std::uint8_t SendBuffer[kSendBufferSize] = {};
  std::uint8_t ReplyBuffer[kReplyBufferSize] = {};
  // The bytes already waiting in the input when the latest packet had left
  // (its wire time over, before the pause after it): they came before the
  // packet could be answered. -1 when not known (not sent whole, or the
  // service could not tell).
  std::int32_t WaitingWhenSent = -1;
};

// The process-wide packet buffers.
PacketBuffers& Buffers();

std::uint8_t PacketChecksum(const std::uint8_t* bytes, std::int32_t count);
std::int32_t SetLineDirection(std::int32_t direction);
// Frames a packet: the command's bytes, then its data, then the checksum, in
// the send buffer; then sends it (SendPacket). Every command of the link goes
// out through here. 0 with SAPI_ERROR_WRITE when it would not fit.
std::int32_t SendCommand(std::span<const std::uint8_t> command, std::span<const std::uint8_t> data = {});
// Sends the first `length` bytes of the send buffer with their checksum.
std::int32_t SendPacket(std::int32_t length);

// A reply as it came, a view of the reply buffer: valid until the next exchange.
struct ReplyView {
  const std::uint8_t* bytes = nullptr;
  std::int32_t length = 0;

  std::uint8_t operator[](std::int32_t i) const { return bytes[i]; }
  // True when the reply begins with these bytes (a read's reply echoes its command).
  bool StartsWith(std::span<const std::uint8_t> head) const;
};
// The reply buffer's first `length` bytes.
ReplyView Reply(std::int32_t length);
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
// The bytes waiting in the input now; -1 when no port is held or the
// service cannot tell. Only a look: nothing is read or dropped.
std::int32_t InputWaiting();
// Drops whatever came in and was not read (a stray byte, a late reply, the
// tail of an interrupted stream) so that it never reaches the next reply.
void DiscardPendingInput();

}  // namespace tidewren::link
