// A serial service in virtual time, for tests.
//
// Ports exist by name; each may have a LinePeer at its far end. A pause or a
// read moves the virtual clock to exactly the time the timeout rules give,
// and every call is recorded with its virtual time. Failures of any call can
// be scheduled so that every error path of the link can be reached. While a
// stop is requested (stop_request.h), reads and writes fail with EINTR and
// pauses take no time.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "link/serial/line_peer.h"
#include "link/serial/serial_port.h"

namespace tidewren::serial {

inline constexpr std::int64_t Ms(std::int64_t ms) { return ms * 1'000'000LL; }

// kInputWaiting is never recorded (it only looks), but it can be made to fail.
enum class Op {
  kOpen, kGetSettings, kSetSettings, kGetTimeouts, kSetTimeouts, kSetQueueSizes,
  kPurge, kClearErrors, kInputWaiting, kWrite, kRead, kClose, kPause
};
const char* OpName(Op op);

// One recorded call.
struct TraceEntry {
  Op op;
  std::int64_t startNs = 0;        // virtual time when the call began
  std::int64_t endNs = 0;          // virtual time when it returned
  bool ok = true;
  std::vector<std::uint8_t> bytes; // written, or read
  std::uint32_t requested = 0;     // bytes asked for by a read; count of a write
  LineSettings settings;           // SetSettings / GetSettings
  Timeouts timeouts;               // SetTimeouts / GetTimeouts
  std::int32_t pauseMs = 0;        // Pause, as asked
  std::string name;                // Open
};

class SimulatedBackend final : public Backend {
 public:
  SimulatedBackend();

  // ---- set-up ---------------------------------------------------------------
  // Makes a port exist; its settings and timeouts start as given.
  void AddPort(const std::string& name, LinePeer* peer = nullptr,
               const LineSettings& initial = DefaultSettings(),
               const Timeouts& initialTimeouts = {});
  static LineSettings DefaultSettings();
  // The next call of `op` fails with the system code; `skip` calls of it succeed first.
  void FailNext(Op op, std::uint32_t systemCode, int skip = 0);
  // The next write takes only `count` bytes but reports success.
  void ShortWriteNext(std::uint32_t count);
  // Bytes that appear in the port's input queue at atNs (as if sent by a device).
  void InjectInput(const std::string& name, std::int64_t atNs, std::vector<std::uint8_t> bytes);
  // Models the write call returning only after the bytes have left (true,
  // the default) or at once (false).
  void SetWriteBlocksForWireTime(bool blocks) { writeBlocks_ = blocks; }

  // ---- inspection -------------------------------------------------------------
  void AdvanceTo(std::int64_t atNs);
  const std::vector<TraceEntry>& Trace() const { return trace_; }
  void ClearTrace() { trace_.clear(); }
  // From the trace: the bytes each write took, in order (none for a refused
  // write), and the name given to each open, refused ones included.
  std::vector<std::vector<std::uint8_t>> WrittenBytes() const;
  std::vector<std::string> OpenAttempts() const;
  // The port's settings and timeouts as the service holds them now.
  const LineSettings& SettingsOf(const std::string& name) const;
  const Timeouts& TimeoutsOf(const std::string& name) const;
  bool IsOpen(const std::string& name) const;
  std::size_t PendingInput(const std::string& name) const;
  // Bytes a device sent that the service dropped because DSR was low.
  std::size_t DiscardedByDsr() const { return discardedByDsr_; }

  // ---- Backend ----------------------------------------------------------------
  Handle Open(const char* name) override;
  bool GetSettings(Handle port, LineSettings& settings) override;
  bool SetSettings(Handle port, const LineSettings& settings) override;
  bool GetTimeouts(Handle port, Timeouts& timeouts) override;
  bool SetTimeouts(Handle port, const Timeouts& timeouts) override;
  bool SetQueueSizes(Handle port, std::uint32_t input, std::uint32_t output) override;
  bool Purge(Handle port) override;
  bool ClearErrors(Handle port) override;
  bool InputWaiting(Handle port, std::uint32_t& count) override;
  bool Write(Handle port, const std::uint8_t* bytes, std::uint32_t count,
             std::uint32_t& written) override;
  bool Read(Handle port, std::uint8_t* bytes, std::uint32_t count, std::uint32_t& got) override;
  bool Close(Handle port) override;
  std::uint32_t LastError() const override { return lastError_; }
  void Pause(std::int32_t milliseconds) override;
  std::int64_t NowNs() const override { return nowNs_; }

 private:
  struct TimedByte {
    std::int64_t atNs;
    std::uint8_t value;
  };
  struct Port {
    LinePeer* peer = nullptr;
    LineSettings settings;
    Timeouts timeouts;
    bool open = false;
    std::deque<std::uint8_t> input;         // arrived, not yet read
    std::deque<TimedByte> injected;         // scheduled input without a peer
  };
  struct ScheduledFailure {
    std::uint32_t code;
    int skip;
  };

  Port* PortOf(Handle port);
  bool Fails(Op op);
  bool Refuse(TraceEntry& entry, std::uint32_t code);
  TraceEntry& Record(Op op);
  // Moves every byte that has arrived by atNs into the input queue, dropping
  // those that DSR sensitivity discards.
  void Deliver(Port& port, std::int64_t atNs);
  std::optional<std::int64_t> NextArrival(Port& port);
  void TakeArrival(Port& port, std::int64_t atNs);
  std::uint32_t ReadWaiting(Port& port, std::uint8_t* bytes, std::uint32_t count);

  std::map<std::string, Port> ports_;
  std::map<Handle, std::string> handles_;
  Handle nextHandle_ = 3;
  std::int64_t nowNs_ = 0;
  std::uint32_t lastError_ = 0;
  std::map<Op, std::deque<ScheduledFailure>> failures_;
  std::deque<std::uint32_t> shortWrites_;
  std::vector<TraceEntry> trace_;
  std::size_t discardedByDsr_ = 0;
  bool writeBlocks_ = true;
};

}  // namespace tidewren::serial
