/*
 * Decides whether bytes read back after a write can be believed, and what they say about that
 * write. ReadOnce makes one read and grades it, ReadBack allows a second try when stray bytes
 * arrived, and AfterFailedWrite uses the same path after an error. HoldingOf compares the outcome
 * with the written and earlier bytes.
 */
#include "procedures/read_back.h"

#include <algorithm>

#include "link/protocol.h"
#include "procedures/pause.h"
#include "tidewren/sapi.h"

namespace tidewren::procedures {

namespace {

// The pause after a packet at the delay in force: the longest a late answer
// to the read may take to start once the line has turned.
int LateAnswerWindowMs() {
  return static_cast<int>(std::clamp<std::int64_t>(protocol::PacketPauseMs(sAPI_SetCommDelay(0)), 0, INT32_MAX));
}

enum class Read { kFailed, kClean, kNotClean };

Read ReadOnce(std::int32_t address, std::uint8_t* bytes, std::int32_t count) {
  if (sAPI_Read_Memory(address, bytes, count) != count || sAPI_Error() != SAPI_ERROR_NONE) return Read::kFailed;
  // The wait comes before the count, so that bytes arriving late are counted too.
  PauseMs(LateAnswerWindowMs());
  return sAPI_BytesBesideReply() == 0 ? Read::kClean : Read::kNotClean;
}

}  // namespace

bool ReadBack(std::int32_t address, std::uint8_t* bytes, std::int32_t count) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    switch (ReadOnce(address, bytes, count)) {
      case Read::kFailed: return false;
      case Read::kClean: return true;
      case Read::kNotClean: break;
    }
  }
  sAPI_ThrowError(SAPI_ERROR_BAD_COMMAND_ECHO);
  return false;
}

FailedWrite AfterFailedWrite(std::int32_t address, std::int32_t count) {
  FailedWrite after;
  after.sent = sAPI_WriteCommandSent() != 0;
  if (!after.sent || sAPI_ExtendedError() != 0 || count < 1) return after;
  // ReadBack may replace the link's error, so the write's error is kept and put back below.
  const std::int32_t writeError = sAPI_Error();
  after.held.resize(static_cast<std::size_t>(count));
  after.read = ReadBack(address, after.held.data(), count);
  if (!after.read) after.held.clear();
  sAPI_ThrowError(writeError);
  return after;
}

Holding HoldingOf(std::span<const std::uint8_t> written, std::span<const std::uint8_t> before,
                  const std::vector<std::uint8_t>* held) {
  if (held == nullptr) return Holding::kNotKnown;
  // Tested first: writing the value already held counts as written, not as unchanged.
  if (std::ranges::equal(*held, written)) return Holding::kAsWritten;
  if (!before.empty() && std::ranges::equal(*held, before)) return Holding::kUnchanged;
  return Holding::kOther;
}

}  // namespace tidewren::procedures
