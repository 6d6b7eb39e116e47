// The protocol of the interface cable and the dive computer behind it, each
// fact once: the commands, the memory's model code and window, the line's
// speed, the delay and the pause after a packet, the interface probe, the
// link's fixed pauses and timeouts, and the dive stream's shape. The link,
// the dive data, the emulator, the programs and the bench all take them
// from here; the facts a caller of the C interface needs are its SAPI_
// macros (tidewren/sapi.h), and the constants below are made from them.
//
// Plain constants only, so that any layer may include it.
#pragma once

#include <cstdint>

#include "tidewren/sapi.h"

namespace tidewren::protocol {

// ---- commands ----------------------------------------------------------------
//   read         kReadCommand, address high, address low, count
//   write        kWriteCommand, address high, address low, count, bytes...
//   write enable kWriteEnableCommand, kCommandKey (needed before every write)
//   dive request kFirstDiveCommand or kNextDiveCommand, kCommandKey
// Every packet ends with the XOR of its bytes.
inline constexpr std::uint8_t kReadCommand = 0x05;
inline constexpr std::uint8_t kWriteCommand = 0x06;
inline constexpr std::uint8_t kWriteEnableCommand = 0x07;
inline constexpr std::uint8_t kFirstDiveCommand = 0x08;
inline constexpr std::uint8_t kNextDiveCommand = 0x09;
// The second byte of the write enable and of the dive requests.
inline constexpr std::uint8_t kCommandKey = 0xA5;

// ---- memory ------------------------------------------------------------------
inline constexpr std::uint16_t kModelAddress = SAPI_MODEL_ADDRESS;
inline constexpr std::uint8_t kModelVyper = SAPI_MODEL_VYPER;
inline constexpr std::uint8_t kModelGekko = SAPI_MODEL_GEKKO;
// Bytes of one read or write, at most.
inline constexpr std::int32_t kMaxTransfer = SAPI_MAX_TRANSFER;
// The start addresses allowed without extended address access.
inline constexpr std::uint16_t kWindowFirst = SAPI_WINDOW_FIRST;
inline constexpr std::uint16_t kWindowLast = SAPI_WINDOW_LAST;

// ---- the line ----------------------------------------------------------------
// 2400 baud, 8 data bits, odd parity, one stop bit: 11 bits a byte.
inline constexpr std::uint32_t kBaudRate = 2400;
inline constexpr std::int64_t kBitsPerByte = 11;
inline constexpr std::int64_t kByteTimeNs = kBitsPerByte * 1'000'000'000LL / kBaudRate;

// ---- the delay and the pause after a packet ------------------------------------
inline constexpr std::int32_t kDelayMin = SAPI_DELAY_MIN;
inline constexpr std::int32_t kDelayMax = SAPI_DELAY_MAX;
inline constexpr std::int32_t kDelayDefault = SAPI_DELAY_DEFAULT;
inline constexpr std::int32_t kPacketPausePerDelayMs = 5;
inline constexpr std::int32_t kPacketPauseBaseMs = 30;
// The pause after sending a packet: delay x 5 + 30 ms. The delay is whatever
// sAPI_OpenCommPort was given, unclamped: the product is taken in 64 bits.
constexpr std::int64_t PacketPauseMs(std::int32_t delay) {
  return std::int64_t{delay} * kPacketPausePerDelayMs + kPacketPauseBaseMs;
}

// ---- the interface probe -----------------------------------------------------
// A read of kProbeCount byte at kProbeAddress (the model code), up to
// kProbeAttempts times, with a pause after each failed attempt.
inline constexpr std::uint16_t kProbeAddress = kModelAddress;
inline constexpr std::uint8_t kProbeCount = 1;
inline constexpr std::int32_t kProbeAttempts = 4;
inline constexpr std::int32_t kPauseAfterFailedProbeMs = 250;

// ---- fixed pauses --------------------------------------------------------------
inline constexpr std::int32_t kPauseBeforeCommandMs = 600;       // before a memory read or write
inline constexpr std::int32_t kPauseBeforeWriteMs = 700;         // between write enable and write
inline constexpr std::int32_t kPauseBeforeDiveRequestMs = 600;   // before each dive request

// ---- timeouts ------------------------------------------------------------------
// The first byte of a reply or stream packet may take this long.
inline constexpr std::uint32_t kFirstByteTimeoutMs = 2000;
// The rest of n bytes: kReplyTimeoutBaseMs + n x kReplyTimeoutPerByteMs.
inline constexpr std::uint32_t kReplyTimeoutBaseMs = 900;
inline constexpr std::uint32_t kReplyTimeoutPerByteMs = 80;

// ---- the dive stream -------------------------------------------------------------
// Stream packets carry kStreamPacketData data bytes until a dive's last,
// shorter one. A dive is [earlier bytes] trailer, kProfileEndMarker, profile,
// header, each part reversed.
inline constexpr std::int32_t kStreamPacketData = 32;
inline constexpr std::uint8_t kProfileEndMarker = 0x80;
inline constexpr std::int32_t kDiveHeaderBytes = 14;
inline constexpr std::int32_t kDiveTrailerBytes = 4;

}  // namespace tidewren::protocol
