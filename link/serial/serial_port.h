// The serial layer: the one seam between the link and the operating system.
//
// The link reaches the serial line, and the pause, only through a Backend.
// The records mirror the serial service the protocol was designed for, so the
// link sets the same fields on every platform.
#pragma once

#include <cstdint>

namespace tidewren::serial {

using Handle = std::intptr_t;
inline constexpr Handle kNoPort = -1;

// Parity values of LineSettings::Parity.
inline constexpr std::uint8_t kNoParity = 0;
inline constexpr std::uint8_t kOddParity = 1;
inline constexpr std::uint8_t kEvenParity = 2;
inline constexpr std::uint8_t kMarkParity = 3;
inline constexpr std::uint8_t kSpaceParity = 4;

// StopBits values.
inline constexpr std::uint8_t kOneStopBit = 0;
inline constexpr std::uint8_t kOne5StopBits = 1;
inline constexpr std::uint8_t kTwoStopBits = 2;

// fDtrControl values.
inline constexpr std::uint8_t kDtrDisable = 0;
inline constexpr std::uint8_t kDtrEnable = 1;
inline constexpr std::uint8_t kDtrHandshake = 2;

// fRtsControl values.
inline constexpr std::uint8_t kRtsDisable = 0;
inline constexpr std::uint8_t kRtsEnable = 1;
inline constexpr std::uint8_t kRtsHandshake = 2;
inline constexpr std::uint8_t kRtsToggle = 3;

// The line settings record, read and written whole.
struct LineSettings {
  std::uint32_t BaudRate = 0;
  std::uint8_t ByteSize = 8;
  std::uint8_t Parity = kNoParity;
  std::uint8_t StopBits = kOneStopBit;
  bool fBinary = false;
  bool fParity = false;
  bool fOutxCtsFlow = false;
  bool fOutxDsrFlow = false;
  std::uint8_t fDtrControl = kDtrDisable;
  bool fDsrSensitivity = false;
  bool fTXContinueOnXoff = false;
  bool fOutX = false;
  bool fInX = false;
  bool fErrorChar = false;
  bool fNull = false;
  std::uint8_t fRtsControl = kRtsDisable;
  bool fAbortOnError = false;

  friend bool operator==(const LineSettings&, const LineSettings&) = default;
};

// The five timeouts, in milliseconds.
struct Timeouts {
  std::uint32_t ReadIntervalTimeout = 0;
  std::uint32_t ReadTotalTimeoutMultiplier = 0;
  std::uint32_t ReadTotalTimeoutConstant = 0;
  std::uint32_t WriteTotalTimeoutMultiplier = 0;
  std::uint32_t WriteTotalTimeoutConstant = 0;

  friend bool operator==(const Timeouts&, const Timeouts&) = default;
};

inline constexpr std::uint32_t kMaxTimeout = 0xFFFFFFFFu;

// How a read behaves under a timeout record:
//  - interval and multiplier both kMaxTimeout, constant c in 1..kMaxTimeout-1:
//    return at once with the bytes waiting; if none, with the first to arrive;
//    after c ms with none ("first byte" regime);
//  - interval kMaxTimeout, multiplier and constant 0: return at once with what
//    is waiting;
//  - otherwise a total limit of constant + multiplier * n ms (none when both
//    are 0) and, when the interval is non-zero, a limit between bytes.
enum class ReadRegime { kFirstByte, kImmediate, kTotal };
ReadRegime RegimeOf(const Timeouts& timeouts);

// One serial service. Every call reports success by its result; after a
// failure LastError() holds the system's code for it, captured at once.
class Backend {
 public:
  virtual ~Backend() = default;

  // Opens an existing port by name for exclusive read/write; kNoPort on failure.
  virtual Handle Open(const char* name) = 0;
  virtual bool GetSettings(Handle port, LineSettings& settings) = 0;
  // Applies the whole record at once, modem lines included.
  virtual bool SetSettings(Handle port, const LineSettings& settings) = 0;
  virtual bool GetTimeouts(Handle port, Timeouts& timeouts) = 0;
  virtual bool SetTimeouts(Handle port, const Timeouts& timeouts) = 0;
  virtual bool SetQueueSizes(Handle port, std::uint32_t input, std::uint32_t output) = 0;
  // Discards pending input and output.
  virtual bool Purge(Handle port) = 0;
  // Clears pending line errors.
  virtual bool ClearErrors(Handle port) = 0;
  // The bytes that have come in and wait to be read (input that DSR
  // sensitivity discards does not count); nothing is read or discarded.
  virtual bool InputWaiting(Handle port, std::uint32_t& count) = 0;
  // Writes and returns once the bytes are on their way out; `written` is the count taken.
  virtual bool Write(Handle port, const std::uint8_t* bytes, std::uint32_t count,
                     std::uint32_t& written) = 0;
  // Reads at most `count` bytes under the timeouts last set; `got` may be short, down to 0.
  virtual bool Read(Handle port, std::uint8_t* bytes, std::uint32_t count,
                    std::uint32_t& got) = 0;
  virtual bool Close(Handle port) = 0;
  virtual std::uint32_t LastError() const = 0;
  // Pauses the calling thread; a negative pause is a pause of 0.
  virtual void Pause(std::int32_t milliseconds) = 0;
  // A monotonic clock in nanoseconds, the one Pause and the timeouts run on.
  virtual std::int64_t NowNs() const = 0;
};

// The operating system's own serial service (POSIX termios, or Win32).
Backend& OperatingSystemBackend();

}  // namespace tidewren::serial
