// The packet trace: one line per packet, line-direction change and pause,
// written when TIDEWREN_TRACE is set ("1": standard error; anything else: a
// file to append to). The variable is read once, at the first port open.
// Off, every call below is one test of a cached flag.
#pragma once

#include <atomic>
#include <cstdint>

namespace tidewren::link::trace {

// What became of an exchange that was read from the line.
enum class Received {
  kReply,           // a fixed-length reply, checksum good
  kStreamPacket,    // a stream packet, checksum good (length 0: end of dives)
  kChecksumFailure,
  kShort,           // timeout or short reply
  kTooLong,         // a stream packet longer than its buffer
  kReadFailed,      // the serial read itself failed
  kNotSet,          // the timeouts could not be applied
};

extern std::atomic<bool> g_on;

inline bool On() { return g_on.load(std::memory_order_relaxed); }

// Reads TIDEWREN_TRACE and opens the trace, once per process (or after Reset).
void Start();

void WriteSent(const std::uint8_t* bytes, std::uint32_t count, std::uint32_t written, bool ok);
// wanted: the reply's length, or 0 for a stream packet.
void WriteReceived(Received what, const std::uint8_t* bytes, std::uint32_t got, std::uint32_t wanted);
void WriteDirection(bool transmit, bool ok);
void WritePause(std::int32_t milliseconds);
void WriteNote(const char* text);

inline void Sent(const std::uint8_t* bytes, std::uint32_t count, std::uint32_t written, bool ok) {
  if (On()) WriteSent(bytes, count, written, ok);
}
inline void Direction(bool transmit, bool ok) {
  if (On()) WriteDirection(transmit, ok);
}
inline void Pause(std::int32_t milliseconds) {
  if (On()) WritePause(milliseconds);
}
// A finding about the packet just received, such as "bad command echo".
inline void Note(const char* text) {
  if (On()) WriteNote(text);
}

// For tests: closes the trace and forgets the decision, so that the next
// Start() reads the variable again.
void Reset();

}  // namespace tidewren::link::trace
