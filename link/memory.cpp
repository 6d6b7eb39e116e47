// Memory read and write: at most 32 bytes at a time from a 16-bit address,
// with the fixed pauses before each command and the address window 30..112
// unless extended address access is on.
#include "link/memory.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "link/protocol.h"
#include "link/error_state.h"
#include "link/pauses.h"
#include "link/notify.h"
#include "link/packets.h"
#include "link/port.h"
#include "link/trace.h"
#include "tidewren/sapi.h"

namespace tidewren::link {

MemoryAccess& Memory() {
  static MemoryAccess access;
  return access;
}


namespace {
using protocol::kPauseBeforeCommandMs;
using protocol::kPauseBeforeWriteMs;
// The reply repeats the command byte, two address bytes and the count before the data.
constexpr std::int32_t kReadReplyHeader = 4;

// Keeps the low 16 bits, so 0x10020 becomes 0x0020; the window check and the command both use this
// wrapped address.
std::uint16_t LowAddress(std::int32_t address) { return static_cast<std::uint16_t>(address); }

bool CountOk(std::int32_t count) { return count >= 1 && count <= protocol::kMaxTransfer; }

// A nonzero flag lifts the window for reads and writes alike; otherwise both end addresses are
// themselves allowed.
bool AddressOk(std::uint16_t address) {
  return Memory().ExtendedAddressAccess != 0 ||
         (address >= protocol::kWindowFirst && address <= protocol::kWindowLast);
}

// The fixed pause before a command, then a discard, so that a byte that came
// in during the pause (a late or stray byte) never reaches the reply.
void PauseThenDiscard(std::int32_t milliseconds) {
  Pause(milliseconds);
  DiscardPendingInput();
}

// A memory command: the command byte, the address high byte first, the count.
std::array<std::uint8_t, 4> MemoryCommand(std::uint8_t command, std::uint16_t address, std::int32_t count) {
  // Address 0x0123 with count 2 gives the command byte, then 0x01, 0x23, 0x02.
  return {command, static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address & 0xFF),
          static_cast<std::uint8_t>(count)};
}

// Goes out ahead of the write command, which is not sent if this fails. The reply is checked for
// length and checksum only; its content is not compared.
bool WriteEnable() {
  const std::uint8_t enable[] = {protocol::kWriteEnableCommand, protocol::kCommandKey};
  return SendCommand(enable) && ReceiveReply(3);
}
}  // namespace

// The result points into the shared reply buffer, so callers must use or copy the data before the
// next exchange overwrites it. Parameters are checked before the pause, so a refused request sends
// nothing.
const std::uint8_t* ReadBlock(std::int32_t address, std::int32_t count) {
  sAPI_ClearError();
  DiscardPendingInput();
  const std::uint16_t at = LowAddress(address);
  if (!CountOk(count) || !AddressOk(at)) {
    SetError(SAPI_ERROR_BAD_READ_PARAMETER);
    return nullptr;
  }
  PauseThenDiscard(kPauseBeforeCommandMs);
  const auto read = MemoryCommand(protocol::kReadCommand, at, count);
  if (!SendCommand(read)) return nullptr;
  // Four header bytes, the data and one checksum byte: reading 2 bytes takes a 7-byte reply.
  if (!ReceiveReply(count + 5)) return nullptr;
  // A read reply starts with the command it answers; anything else is a
  // reply shifted by a stray byte or meant for another command.
  if (!Reply(count + 5).StartsWith(read)) {
    trace::Note("bad command echo");
    SetError(SAPI_ERROR_BAD_COMMAND_ECHO);
    return nullptr;
  }
  return Reply(count + 5).bytes + kReadReplyHeader;
}

}  // namespace tidewren::link

using namespace tidewren::link;
namespace protocol = tidewren::protocol;
namespace serial = tidewren::serial;

extern "C" {

SAPI_EXPORT int32_t SAPI_CALL sAPI_Read_Byte(int32_t address) {
  const std::uint8_t* data = ReadBlock(address, 1);
  // Data can arrive whole while a failed line direction change has left an error set, so the
  // pointer alone does not decide. Since 0 is also a valid value, callers tell failure apart with
  // sAPI_Error().
  if (data == nullptr || sAPI_Error() != SAPI_ERROR_NONE) return 0;
  return data[0];
}

SAPI_EXPORT int32_t SAPI_CALL sAPI_Read_Word(int32_t address) {
  const std::uint8_t* data = ReadBlock(address, 2);
  if (data == nullptr || sAPI_Error() != SAPI_ERROR_NONE) return 0;
  // High byte first: 0x01 and 0x2C give 1 * 256 + 44 = 300.
  return data[0] * 256 + data[1];
}

SAPI_EXPORT int32_t SAPI_CALL sAPI_Read_Memory(int32_t address, uint8_t* destination,
                                               int32_t count) {
  if (destination == nullptr) {
    // ReadBlock normally clears the old error, but this path returns before reaching it.
    sAPI_ClearError();
    SetError(SAPI_ERROR_BAD_READ_PARAMETER);
    return 0;
  }
  const std::uint8_t* data = ReadBlock(address, count);
  if (data == nullptr) {
    // The destination must hold count bytes even when the read is refused, as all of them are
    // zeroed. The test keeps a negative count from turning into a huge size.
    if (count > 0) std::memset(destination, 0, static_cast<std::size_t>(count));
    return 0;
  }
  std::copy_n(data, count, destination);
  return count;
}

SAPI_EXPORT int32_t SAPI_CALL sAPI_Write_Memory(int32_t address, const uint8_t* source,
                                                int32_t count) {
  sAPI_ClearError();
  // Cleared before the parameter check, so an early return cannot leave the 1 of a previous write.
  Memory().WriteCommandSent = 0;
  DiscardPendingInput();
  const std::uint16_t at = LowAddress(address);
  if (source == nullptr || !CountOk(count) || !AddressOk(at)) {
    SetError(SAPI_ERROR_BAD_WRITE_PARAMETER);
    return 0;
  }
  // Comes before anything is sent, so it has been done however the write ends.
  ForgetProbedModel(at, count);
  PauseThenDiscard(kPauseBeforeCommandMs);
  if (!WriteEnable()) return 0;
  PauseThenDiscard(kPauseBeforeWriteMs);
  const auto write = MemoryCommand(protocol::kWriteCommand, at, count);
  // At the limit of 32 data bytes the packet is 4 + 32 + 1 = 37 bytes with its checksum, within
  // the 40 of the send buffer.
  if (!SendCommand(write, {source, static_cast<std::size_t>(count)})) return 0;
  // Must stay ahead of ReceiveReply: a result of 0 with this flag at 1 tells the caller that the
  // write may have taken effect.
  Memory().WriteCommandSent = 1;
  if (!ReceiveReply(5)) return 0;
  // The fourth reply byte must repeat the count, so a 2-byte write expects 2 here.
  if (Reply(5)[3] != static_cast<std::uint8_t>(count)) {
    SetError(SAPI_ERROR_DATA_MISMATCH);
    return 0;
  }
  DiscardPendingInput();
  return 1;
}

SAPI_EXPORT int32_t SAPI_CALL sAPI_Write_Byte(int32_t address, int32_t value) {
  // Only the low 8 bits are written: 0x1FF stores 0xFF.
  const std::uint8_t byte = static_cast<std::uint8_t>(value & 0xFF);
  return sAPI_Write_Memory(address, &byte, 1);
}

SAPI_EXPORT int32_t SAPI_CALL sAPI_Write_Word(int32_t address, int32_t value) {
  // High byte first, matching sAPI_Read_Word: 300 goes out as 0x01, 0x2C, and bits above the low
  // 16 are dropped.
  const std::uint8_t bytes[] = {static_cast<std::uint8_t>((value >> 8) & 0xFF),
                                static_cast<std::uint8_t>(value & 0xFF)};
  return sAPI_Write_Memory(address, bytes, 2);
}

SAPI_EXPORT int32_t SAPI_CALL sAPI_WriteCommandSent(void) { return Memory().WriteCommandSent; }

// Adds what was waiting when the latest packet had left to what is waiting now. Ask before the
// next exchange, which replaces the first number and discards the bytes behind the second.
SAPI_EXPORT int32_t SAPI_CALL sAPI_BytesBesideReply(void) {
  const std::int32_t beforeReply = Buffers().WaitingWhenSent;
  const std::int32_t afterReply = InputWaiting();
  if (beforeReply < 0 || afterReply < 0) return -1;
  // Summed in 64 bits because each count alone can be as large as INT32_MAX.
  return static_cast<int32_t>(std::min<std::int64_t>(std::int64_t{beforeReply} + afterReply, INT32_MAX));
}

// Stays in force until set again or until ResetLinkState replaces the record.
SAPI_EXPORT int32_t SAPI_CALL sAPI_SetExtendedAddressAccess(int32_t flag) {
  Memory().ExtendedAddressAccess = flag;
  return flag;
}

}  // extern "C"
