// Packet exchange: command packets out with their XOR checksum, fixed-length
// replies and stream packets in, under the two timeout sets.
#include "link/packets.h"

#include <algorithm>

#include "link/protocol.h"
#include "link/error_state.h"
#include "link/serial_service.h"
#include "link/pauses.h"
#include "link/connection.h"
#include "link/trace.h"
#include "tidewren/sapi.h"

namespace tidewren::link {

PacketBuffers& Buffers() {
  static PacketBuffers buffers;
  return buffers;
}


namespace {
constexpr std::int32_t kReceive = 0;
constexpr std::int32_t kTransmit = 1;
// Room for the largest packet a length byte can announce, for taking an
// oversized stream packet off the line without storing past the caller's buffer.
constexpr std::uint32_t kLargestStreamTail = 256;

// A read of `count` bytes; on a failed call sets 14 with the system code.
bool ReadOrFail(std::uint8_t* into, std::uint32_t count, std::uint32_t& got) {
  if (Serial().Read(Port().PortHandle, into, count, got)) return true;
  SetError(SAPI_ERROR_READ);
  SaveSystemError(Serial().LastError());
  return false;
}

bool ApplyTimeouts(const serial::Timeouts& timeouts) {
  return Serial().SetTimeouts(Port().PortHandle, timeouts);
}

// A USB adapter may report a write as done while its last bytes still wait in
// the adapter. Keeps the line transmitting until the packet has had its wire
// time since the write began; after a write that waited for the bytes to
// leave, this pauses for nothing.
void HoldForWireTime(std::int64_t writeBeganNs, std::uint32_t bytes) {
  constexpr std::int64_t kNsPerMs = 1'000'000;
  const std::int64_t leftNs =
      writeBeganNs + static_cast<std::int64_t>(bytes) * protocol::kByteTimeNs - Serial().NowNs();
  if (leftNs > 0) Pause(static_cast<std::int32_t>((leftNs + kNsPerMs - 1) / kNsPerMs));
}
}  // namespace

std::uint8_t PacketChecksum(const std::uint8_t* bytes, std::int32_t count) {
  std::uint8_t sum = 0;
  for (std::int32_t i = 0; i < count; ++i) sum ^= bytes[i];
  return sum;
}

std::int32_t PacketPauseMs() {
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(protocol::PacketPauseMs(Port().CommDelay), 0, INT32_MAX));
}

void DiscardPendingInput() { Serial().Purge(Port().PortHandle); }

std::int32_t InputWaiting() {
  if (Port().PortHandle == serial::kNoPort) return -1;
  std::uint32_t count = 0;
  if (!Serial().InputWaiting(Port().PortHandle, count)) return -1;
  return static_cast<std::int32_t>(std::min<std::uint32_t>(count, INT32_MAX));
}

std::int32_t SetLineDirection(std::int32_t direction) {
  Serial().ClearErrors(Port().PortHandle);
  const bool transmit = direction == kTransmit;
  Port().LineSettings.fDsrSensitivity = transmit;
  Port().LineSettings.fRtsControl = transmit ? serial::kRtsEnable : serial::kRtsDisable;
  if (!Serial().SetSettings(Port().PortHandle, Port().LineSettings)) {
    trace::Direction(transmit, false);
    RaiseSystemError();
    return 0;
  }
  trace::Direction(transmit, true);
  return 1;
}

std::int32_t SendCommand(std::span<const std::uint8_t> command, std::span<const std::uint8_t> data) {
  const std::size_t length = command.size() + data.size();
  if (length + 1 > static_cast<std::size_t>(kSendBufferSize)) {
    sAPI_ClearError();
    SetError(SAPI_ERROR_WRITE);
    return 0;
  }
  std::uint8_t* b = Buffers().SendBuffer;
  std::copy(command.begin(), command.end(), b);
  std::copy(data.begin(), data.end(), b + command.size());
  return SendPacket(static_cast<std::int32_t>(length));
}

bool ReplyView::StartsWith(std::span<const std::uint8_t> head) const {
  return static_cast<std::size_t>(length) >= head.size() && std::equal(head.begin(), head.end(), bytes);
}

ReplyView Reply(std::int32_t length) { return {Buffers().ReplyBuffer, length}; }

std::int32_t SendPacket(std::int32_t length) {
  const std::uint8_t checksum = PacketChecksum(Buffers().SendBuffer, length);
  sAPI_ClearError();
  Buffers().SendBuffer[length] = checksum;
  SetLineDirection(kTransmit);  // a failure leaves SAPI_ERROR_SYSTEM set; the send goes on

  const std::uint32_t total = static_cast<std::uint32_t>(length) + 1;
  std::uint32_t written = 0;
  std::int32_t result = 0;
  Buffers().WaitingWhenSent = -1;
  const std::int64_t writeBeganNs = Serial().NowNs();
  const bool wrote = Serial().Write(Port().PortHandle, Buffers().SendBuffer, total, written);
  trace::Sent(Buffers().SendBuffer, total, written, wrote);
  if (!wrote) {
    SetError(SAPI_ERROR_WRITE);
    SaveSystemError(Serial().LastError());
  } else if (written < total) {
    SetError(SAPI_ERROR_WRITE);
  } else {
    HoldForWireTime(writeBeganNs, total);
    Buffers().WaitingWhenSent = InputWaiting();
    Pause(PacketPauseMs());
    result = 1;
  }
  SetLineDirection(kReceive);
  return result;
}

namespace {
// The reply exchange itself; `received` counts the bytes that came.
std::int32_t ReceiveReplyBytes(std::int32_t length, std::uint32_t& received) {
  sAPI_ClearError();
  SetLineDirection(kReceive);  // a failure leaves SAPI_ERROR_SYSTEM set; the reply may still come

  const auto wanted = static_cast<std::uint32_t>(length);
  std::uint32_t first = 0;
  if (!ApplyTimeouts(Port().FirstByteTimeouts)) return FailAndClose();
  if (!ReadOrFail(Buffers().ReplyBuffer, wanted, first)) return 0;
  received = first;
  if (!ApplyTimeouts(Port().ReplyTimeouts)) return FailAndClose();
  if (first == 0) {
    SetError(SAPI_ERROR_DEVICE_TIMED_OUT);
    return 0;
  }
  std::uint32_t rest = 0;
  if (first < wanted && !ReadOrFail(Buffers().ReplyBuffer + first, wanted - first, rest)) return 0;
  received = first + rest;
  if (first + rest != wanted) {
    SetError(SAPI_ERROR_DEVICE_TIMED_OUT);
    return 0;
  }
  if (PacketChecksum(Buffers().ReplyBuffer, length - 1) != Buffers().ReplyBuffer[length - 1]) {
    SetError(SAPI_ERROR_CHECKSUM);
    return 0;
  }
  return 1;
}

// The stream packet exchange itself; `received` counts the bytes kept in `packet`.
std::int32_t ReceiveStreamBytes(std::uint8_t* packet, std::uint32_t& received) {
  sAPI_ClearError();

  std::uint32_t got = 0;
  if (!ApplyTimeouts(Port().FirstByteTimeouts)) return FailAndClose();
  if (!ReadOrFail(packet, 2, got)) return -1;
  received = got;
  if (!ApplyTimeouts(Port().ReplyTimeouts)) return FailAndClose();
  if (got == 0) {
    SetError(SAPI_ERROR_DEVICE_TIMED_OUT);
    return -1;
  }
  if (got == 1) {
    std::uint32_t lengthByte = 0;
    if (!ReadOrFail(packet + 1, 1, lengthByte)) return -1;
    received = 1 + lengthByte;
    if (lengthByte == 0) {
      SetError(SAPI_ERROR_DEVICE_TIMED_OUT);
      return -1;
    }
  }

  const std::int32_t length = packet[1];
  const auto tail = static_cast<std::uint32_t>(length) + 1;  // data and checksum
  if (length > kStreamPacketMaxData) {
    // Too long for the caller's buffer: take the whole packet off the line in
    // one read, so the next exchange starts clean, keep what fits, and fail.
    std::uint8_t scratch[kLargestStreamTail];
    std::uint32_t taken = 0;
    if (!ReadOrFail(scratch, tail, taken)) return -1;
    std::copy_n(scratch, std::min<std::uint32_t>(taken, kStreamPacketSize - 2), packet + 2);
    received = 2 + std::min<std::uint32_t>(taken, kStreamPacketSize - 2);
    SetError(taken < tail ? SAPI_ERROR_DEVICE_TIMED_OUT : SAPI_ERROR_BUFFER_OVERRUN);
    return -1;
  }
  std::uint32_t taken = 0;
  if (!ReadOrFail(packet + 2, tail, taken)) return -1;
  received = 2 + taken;
  if (taken < tail) {
    SetError(SAPI_ERROR_DEVICE_TIMED_OUT);
    return -1;
  }
  if (PacketChecksum(packet, length + 2) != packet[length + 2]) {
    SetError(SAPI_ERROR_CHECKSUM);
    return -1;
  }
  return length;
}

// How a failed receive ended, by the error it left (otherwise the timeouts
// could not be set).
trace::Received FailureOf(std::int32_t error) {
  switch (error) {
    case SAPI_ERROR_CHECKSUM: return trace::Received::kChecksumFailure;
    case SAPI_ERROR_DEVICE_TIMED_OUT: return trace::Received::kShort;
    case SAPI_ERROR_BUFFER_OVERRUN: return trace::Received::kTooLong;
    case SAPI_ERROR_READ: return trace::Received::kReadFailed;
    default: return trace::Received::kNotSet;
  }
}
}  // namespace

std::int32_t ReceiveReply(std::int32_t length, ReplyReceipt& receipt) {
  receipt.bytes = 0;
  const std::int32_t result = ReceiveReplyBytes(length, receipt.bytes);
  receipt.ending = result != 0 ? trace::Received::kReply : FailureOf(Errors().ErrorCode);
  if (trace::On()) {
    trace::WriteReceived(receipt.ending, Buffers().ReplyBuffer, receipt.bytes,
                         static_cast<std::uint32_t>(length));
  }
  return result;
}

std::int32_t ReceiveReply(std::int32_t length) {
  ReplyReceipt receipt;
  return ReceiveReply(length, receipt);
}

std::int32_t ReceiveStreamPacket(std::uint8_t* packet) {
  std::uint32_t received = 0;
  const std::int32_t length = ReceiveStreamBytes(packet, received);
  if (trace::On()) {
    trace::WriteReceived(length >= 0 ? trace::Received::kStreamPacket : FailureOf(Errors().ErrorCode),
                         packet, received, 0);
  }
  return length;
}

std::int32_t FailAndClose() {
  RaiseSystemError();
  Serial().Close(Port().PortHandle);  // without putting back the saved settings
  Port().PortHandle = serial::kNoPort;
  return 0;
}

}  // namespace tidewren::link
