// The packet trace. Each line is formatted into a buffer on the stack and
// written with one write(2), so a trace that is on still allocates nothing.
// Its times come from the clock of the serial service in force: the system's
// monotonic clock on a real port, the virtual clock on the simulated line.
#include "link/trace.h"

#include "link/protocol.h"
#include "link/serial_service.h"
#include "link/trace_file.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace tidewren::link::trace {

std::atomic<bool> g_on{false};

namespace {

constexpr int kStandardError = 2;

// Held by Start and Reset, so that two ports opened at once still make one decision.
std::mutex g_startMutex;
// True once Start has read the variable, even if that left the trace off or the file was refused.
bool g_decided = false;
int g_fd = -1;
// True only for a file opened by Start, so that Reset never closes standard error.
bool g_ownFd = false;
std::int64_t g_startNs = 0;

// Appends to buf at `used`, never past `size`; returns the new length.
std::size_t Append(char* buf, std::size_t size, std::size_t used, const char* format, ...) {
  if (used >= size) return used;
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buf + used, size - used, format, args);
  va_end(args);
  if (n < 0) return used;
  // vsnprintf returns the length the text needed, not what fitted, so the sum is capped: at 1000
  // of 1024, a text of 100 gives 1023, the place of the terminating null, not 1100.
  return std::min(size - 1, used + static_cast<std::size_t>(n));
}

// A stream packet is at most 255 + 3 = 258 bytes, which take 773 characters in hex, so the stamp
// and the description still fit.
constexpr std::size_t kLineSize = 1024;

// Starts a line with the whole milliseconds since Start, cut and not rounded: 1,234,567,890 ns
// gives 1234. The result is the length so far, which each later Append takes and returns.
std::size_t Stamp(char* line) {
  const std::int64_t ms = (Serial().NowNs() - g_startNs) / 1'000'000;
  return Append(line, kLineSize, 0, "%6lld ms  ", static_cast<long long>(ms));
}

std::size_t Hex(char* line, std::size_t used, const std::uint8_t* bytes, std::uint32_t count) {
  if (count == 0) return Append(line, kLineSize, used, "(nothing)");
  for (std::uint32_t i = 0; i < count; ++i) {
    used = Append(line, kLineSize, used, i == 0 ? "%02X" : " %02X", bytes[i]);
  }
  return used;
}

// Append can leave `used` at 1023; the cap at 1022 keeps room for the newline, so a line cut short
// still ends and the next one starts on its own. The newline may replace the terminating null,
// since WriteAll goes by length.
void Finish(char* line, std::size_t used) {
  used = std::min(used, kLineSize - 2);
  line[used++] = '\n';
  WriteAll(g_fd, line, used);
}

// High byte first: bytes 1 and 2 of 0x01 0x20 give 0x0120. Callers check that the packet has at
// least four bytes.
unsigned Address(const std::uint8_t* b) { return static_cast<unsigned>((b[1] << 8) | b[2]); }

// What a command packet is, by its command bytes.
std::size_t DescribeCommand(char* line, std::size_t used, const std::uint8_t* b, std::uint32_t n) {
  if (n >= 4 && b[0] == protocol::kReadCommand) {
    // A probe is an ordinary read, told apart only by its address and count together.
    const bool probe = Address(b) == protocol::kProbeAddress && b[3] == protocol::kProbeCount;
    return Append(line, kLineSize, used, probe ? "probe (read 0x%04X \u00D7%u)" : "read 0x%04X \u00D7%u",
                  Address(b), static_cast<unsigned>(b[3]));
  }
  if (n >= 4 && b[0] == protocol::kWriteCommand) {
    return Append(line, kLineSize, used, "write 0x%04X \u00D7%u", Address(b), static_cast<unsigned>(b[3]));
  }
  // These commands carry no address: the key in the second byte confirms them and the first byte
  // tells which one it is.
  if (n >= 2 && b[1] == protocol::kCommandKey) {
    if (b[0] == protocol::kWriteEnableCommand) return Append(line, kLineSize, used, "write-enable");
    if (b[0] == protocol::kFirstDiveCommand) return Append(line, kLineSize, used, "dive request (first)");
    if (b[0] == protocol::kNextDiveCommand) return Append(line, kLineSize, used, "dive request (next)");
  }
  return Append(line, kLineSize, used, "unknown command");
}

// What a good fixed-length reply answers, by its echo of the command.
std::size_t DescribeReply(char* line, std::size_t used, const std::uint8_t* b, std::uint32_t n) {
  // The echo has its address and count where the command has them, so Address serves both.
  if (n >= 4 && (b[0] == protocol::kReadCommand || b[0] == protocol::kWriteCommand)) {
    return Append(line, kLineSize, used, "reply (%s 0x%04X \u00D7%u)", b[0] == protocol::kReadCommand ? "read" : "write",
                  Address(b), static_cast<unsigned>(b[3]));
  }
  if (n >= 2 && b[0] == protocol::kWriteEnableCommand && b[1] == protocol::kCommandKey) return Append(line, kLineSize, used, "reply (write-enable)");
  return Append(line, kLineSize, used, "reply");
}

// Goes straight to standard error without a stamp or Finish, because no trace is open at this
// point.
void Refuse(const char* path, const char* reason) {
  char line[kLineSize];
  const std::size_t used =
      Append(line, kLineSize, 0, "tidewren: no packet trace: %s: %s\n", path, reason);
  WriteAll(kStandardError, line, used);
}

// Opens the trace file for appending, or says on standard error why not.
int OpenTraceFile(const char* path) {
  const char* reason = nullptr;
  const int fd = OpenForAppend(path, reason);
  if (fd < 0) Refuse(path, reason);
  return fd;
}

}  // namespace

void Start() {
  std::lock_guard<std::mutex> lock(g_startMutex);
  if (g_decided) return;
  // Set before anything can fail, so a refused file is reported once and not at every port open.
  g_decided = true;
  const char* value = std::getenv("TIDEWREN_TRACE");
  if (value == nullptr || value[0] == '\0' || std::strcmp(value, "0") == 0) return;
  if (std::strcmp(value, "1") == 0) {
    g_fd = kStandardError;
    g_ownFd = false;
  } else {
    g_fd = OpenTraceFile(value);
    // g_on stays false and g_ownFd too, so nothing is written and Reset has nothing to close.
    if (g_fd < 0) return;
    g_ownFd = true;
  }
  // Stamp subtracts this from the clock of the service in force at that time, so after selecting a
  // service with another clock, the trace needs Reset and Start again.
  g_startNs = Serial().NowNs();
  g_on.store(true, std::memory_order_relaxed);
}

void Reset() {
  std::lock_guard<std::mutex> lock(g_startMutex);
  g_on.store(false, std::memory_order_relaxed);
  if (g_ownFd) CloseFile(g_fd);
  g_fd = -1;
  g_ownFd = false;
  g_decided = false;
}

// Shows the whole packet as it was meant to go out, even when only part was written. A failed
// write is reported as such, without the count.
void WriteSent(const std::uint8_t* bytes, std::uint32_t count, std::uint32_t written, bool ok) {
  char line[kLineSize];
  std::size_t used = Stamp(line);
  used = Append(line, kLineSize, used, "\u2192 ");
  used = Hex(line, used, bytes, count);
  used = Append(line, kLineSize, used, "  ");
  used = DescribeCommand(line, used, bytes, count);
  if (!ok) {
    used = Append(line, kLineSize, used, ", write failed");
  } else if (written < count) {
    used = Append(line, kLineSize, used, ", only %u of %u bytes written", static_cast<unsigned>(written),
                  static_cast<unsigned>(count));
  }
  Finish(line, used);
}

void WriteReceived(Received what, const std::uint8_t* bytes, std::uint32_t got, std::uint32_t wanted) {
  char line[kLineSize];
  std::size_t used = Stamp(line);
  used = Append(line, kLineSize, used, "\u2190 ");
  used = Hex(line, used, bytes, got);
  used = Append(line, kLineSize, used, "  ");
  // A stream packet's length comes from its second byte: data, plus the two
  // header bytes and the checksum.
  if (wanted == 0 && got >= 2) wanted = static_cast<std::uint32_t>(bytes[1]) + 3;
  switch (what) {
    case Received::kReply:
      used = DescribeReply(line, used, bytes, got);
      break;
    case Received::kStreamPacket:
      used = got >= 2 && bytes[1] == 0
                 ? Append(line, kLineSize, used, "end of dives")
                 : Append(line, kLineSize, used, "stream packet (%u)", static_cast<unsigned>(bytes[1]));
      break;
    case Received::kChecksumFailure:
      used = Append(line, kLineSize, used, "checksum failure");
      break;
    case Received::kShort:
      // With a second byte of 5 the packet should have 8 bytes, so 6 received give "6 of 8 bytes";
      // with fewer than two received the length is unknown and only the count is shown.
      used = wanted == 0 ? Append(line, kLineSize, used, "timeout / short reply (%u bytes)",
                                  static_cast<unsigned>(got))
                         : Append(line, kLineSize, used, "timeout / short reply (%u of %u bytes)",
                                  static_cast<unsigned>(got), static_cast<unsigned>(wanted));
      break;
    case Received::kTooLong:
      // The length comes from the packet's second byte, so the caller must have received both
      // header bytes before reporting this.
      used = Append(line, kLineSize, used, "stream packet too long (%u)", static_cast<unsigned>(bytes[1]));
      break;
    case Received::kReadFailed:
      used = Append(line, kLineSize, used, "read failed");
      break;
    case Received::kNotSet:
      used = Append(line, kLineSize, used, "timeouts not set");
      break;
  }
  Finish(line, used);
}

void WriteDirection(bool transmit, bool ok) {
  char line[kLineSize];
  std::size_t used = Stamp(line);
  used = Append(line, kLineSize, used, transmit ? "RTS up" : "RTS down");
  if (!ok) used = Append(line, kLineSize, used, ", failed");
  Finish(line, used);
}

void WritePause(std::int32_t milliseconds) {
  char line[kLineSize];
  std::size_t used = Stamp(line);
  used = Append(line, kLineSize, used, "pause %d ms", static_cast<int>(milliseconds));
  Finish(line, used);
}

void WriteNote(const char* text) {
  char line[kLineSize];
  std::size_t used = Stamp(line);
  // The text is an argument and not the format, so a percent sign in it is printed as it stands.
  used = Append(line, kLineSize, used, "\u2190 %s", text);
  Finish(line, used);
}

}  // namespace tidewren::link::trace
