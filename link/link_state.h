// The link's one process-wide state record and its internal operations.
#pragma once

#include <cstdint>

#include "link/serial/serial_port.h"
#include "tidewren/sapi.h"

namespace tidewren::link {

inline constexpr int kSendBufferSize = 40;
inline constexpr int kReplyBufferSize = 133;
inline constexpr int kStreamPacketSize = 40;
inline constexpr int kStreamPacketMaxData = kStreamPacketSize - 3;  // 37
inline constexpr int kDiveStackSize = 6554;
inline constexpr int kDiveStackTop = kDiveStackSize - 1;  // 6553

struct LinkState {
  // Error state
  std::int32_t ErrorCode = 0;
  std::uint32_t ExtendedError = 0;
  // Packet exchange
  std::uint8_t SendBuffer[kSendBufferSize] = {};
  std::uint8_t ReplyBuffer[kReplyBufferSize] = {};
  // Notifications
  sAPI_ProgressRoutine ProgressCallback = nullptr;
  sAPI_ActionRoutine ActionCallback = nullptr;
  sAPI_StatusRoutine StatusCallback = nullptr;
  std::int32_t ProgressTotal = 0;
  std::int32_t ProgressDone = 0;
  // Port connection
  serial::Handle PortHandle = serial::kNoPort;
  std::int32_t PortOpen = 0;
  std::int32_t CommDelay = 6;
  serial::LineSettings LineSettings;
  serial::LineSettings SavedSettings;
  serial::Timeouts SavedTimeouts;
  serial::Timeouts ReplyTimeouts;
  serial::Timeouts FirstByteTimeouts;
  // Memory access
  std::int32_t ExtendedAddressAccess = 0;
  // Dive download
  std::uint8_t DiveStack[kDiveStackSize] = {};
  std::int32_t DiveStackPosition = kDiveStackTop;
  std::int32_t EndOfDives = 0;
  // Computer data
  std::int32_t ExcludeProfileData = 0;
  // The serial service in force (the operating system's unless a test says otherwise).
  serial::Backend* Serial = nullptr;
};

// The process-wide state.
LinkState& State();
// The serial service in force.
serial::Backend& Serial();
// The link's fixed pauses: noted in the packet trace, then slept through on
// the serial service in force.
void Pause(std::int32_t milliseconds);
// Puts the state back as at program start and selects the serial service
// (the operating system's when none is given). For tests and tools.
void ResetLinkState(serial::Backend* backend = nullptr);

// ---- Error state ------------------------------------------------------------
void SaveSystemError(std::uint32_t code);
void RaiseSystemError();
// Sets ErrorCode (no system code).
void SetError(std::int32_t code);

// ---- Packet exchange --------------------------------------------------------
std::uint8_t PacketChecksum(const std::uint8_t* bytes, std::int32_t count);
std::int32_t SetLineDirection(std::int32_t direction);
std::int32_t SendPacket(std::int32_t length);
std::int32_t ReceiveReply(std::int32_t length);
std::int32_t ReceiveStreamPacket(std::uint8_t* packet);
std::int32_t FailAndClose();
// The pause after a packet: CommDelay x 5 + 30 ms, never below 0.
std::int32_t PacketPauseMs();
// Drops whatever came in and was not read (a stray byte, a late reply, the
// tail of an interrupted stream) so that it never reaches the next reply.
void DiscardPendingInput();

// ---- Notifications ------------------------------------------------------------
void NotifyProgress(std::int32_t value);
void NotifyAction(std::int32_t value);
void NotifyStatus(const char* text);
// Opens a plan (units above 40000) or accounts for a finished step, and reports the percentage.
void AdvanceProgress(std::int32_t units);
// The message of the current error code.
const char* CurrentErrorMessage();

// ---- Port connection ----------------------------------------------------------
void RestorePortSettings();

// ---- Memory access -------------------------------------------------------------
// The count data bytes inside ReplyBuffer, or nullptr on failure.
const std::uint8_t* ReadBlock(std::int32_t address, std::int32_t count);

}  // namespace tidewren::link
