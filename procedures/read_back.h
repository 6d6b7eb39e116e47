// Reading back what a write stored, for every face (the computer-type
// change, tidewren-cli's write, restore and undo): the one rule for trusting
// a read-back, and what the dive computer holds after a write that failed
// once its command had left.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tidewren::procedures {

// Reads `count` bytes at `address` into `bytes` to check a write. The bytes
// are trusted only from a clean line: none already waiting when the read's
// command had left, and none beside the reply once the line has had one
// pause after a packet (delay x 5 + 30 ms) to bring a late one. Otherwise
// the bytes taken as the reply may be another answer's (an unrequested or
// late one), so the read is made once more (its own discards drop what
// waits); when that one is not clean either, the read-back fails with
// SAPI_ERROR_BAD_COMMAND_ECHO. True with the bytes; false with the link's
// error set.
bool ReadBack(std::int32_t address, std::uint8_t* bytes, std::int32_t count);

// After a write that failed: whether its write command had left, and then
// what the memory holds there, read back once by ReadBack. Nothing is read
// when the command never left, nor when the line itself failed (the write's
// failure saved a system error, a stop request among them): the read could
// not answer, and a stop must end the run at once. The link's error is left
// as the write left it.
struct FailedWrite {
  bool sent = false;  // the write command had left: the new bytes may be stored
  bool read = false;  // `held` was read back
  std::vector<std::uint8_t> held;
};
FailedWrite AfterFailedWrite(std::int32_t address, std::int32_t count);

// What the memory holds where a write went.
enum class Holding {
  kAsWritten,  // the bytes written
  kUnchanged,  // the bytes it held before
  kOther,      // anything else (before unknown and not as written, or a mix)
  kNotKnown,   // the read-back failed
};
// `before` empty: not known; `held` null: not read.
Holding HoldingOf(std::span<const std::uint8_t> written, std::span<const std::uint8_t> before,
                  const std::vector<std::uint8_t>* held);

}  // namespace tidewren::procedures
