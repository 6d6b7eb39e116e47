/*
 * Plays a serial service against a virtual clock, nowNs_, that moves only when a read, a blocking
 * write, a pause or AdvanceTo moves it. Calls on a handle look up the port first and then consult
 * the scheduled failures, so a bad handle uses up no failure. Input from the peer and injected
 * input stays at its source until Deliver merges both, in time order, into the port's queue. Calls
 * whose result depends on that input run Deliver up to the current time first, so no thread or
 * timer is needed.
 */
#include "link/serial/simulated_backend.h"

#include "link/protocol.h"
#include "link/serial/stop_request.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <stdexcept>

namespace tidewren::serial {

namespace {
// Stands for "no limit" in Read. It must be tested for before an addition, since adding to it
// would overflow.
constexpr std::int64_t kForever = std::numeric_limits<std::int64_t>::max();
constexpr std::size_t kInputQueueLimit = 65536;  // the service never holds more

// Handshake and toggle count as not raised, so a change between either of them and kRtsDisable is
// not reported to the peer.
bool RtsRaised(const LineSettings& s) { return s.fRtsControl == kRtsEnable; }
}  // namespace

const char* OpName(Op op) {
  switch (op) {
    case Op::kOpen: return "Open";
    case Op::kGetSettings: return "GetSettings";
    case Op::kSetSettings: return "SetSettings";
    case Op::kGetTimeouts: return "GetTimeouts";
    case Op::kSetTimeouts: return "SetTimeouts";
    case Op::kSetQueueSizes: return "SetQueueSizes";
    case Op::kPurge: return "Purge";
    case Op::kClearErrors: return "ClearErrors";
    case Op::kInputWaiting: return "InputWaiting";
    case Op::kWrite: return "Write";
    case Op::kRead: return "Read";
    case Op::kClose: return "Close";
    case Op::kPause: return "Pause";
  }
  // Reached only for a value outside the enumeration; without a default label, compilers can warn
  // when a new Op lacks a case.
  return "?";
}

SimulatedBackend::SimulatedBackend() = default;

// RTS starts raised here, so a first SetSettings that keeps it enabled tells the peer nothing,
// while one that disables it is reported as a change.
LineSettings SimulatedBackend::DefaultSettings() {
  LineSettings s;
  s.BaudRate = 9600;
  s.ByteSize = 8;
  s.Parity = kNoParity;
  s.StopBits = kOneStopBit;
  s.fBinary = true;
  s.fDtrControl = kDtrEnable;
  s.fRtsControl = kRtsEnable;
  s.fTXContinueOnXoff = true;
  return s;
}

// The peer is kept as a plain pointer and not deleted here, so it must outlive its use by the
// backend. Adding a name again replaces that port's whole state.
void SimulatedBackend::AddPort(const std::string& name, LinePeer* peer, const LineSettings& initial,
                               const Timeouts& initialTimeouts) {
  Port port;
  port.peer = peer;
  port.settings = initial;
  port.timeouts = initialTimeouts;
  ports_[name] = std::move(port);
}

// Failures of one op queue up, and a skip starts to count only when its entry reaches the front.
// With (5, skip 1) and then (6, skip 0), the first call passes, the second fails with 5 and the
// third with 6.
void SimulatedBackend::FailNext(Op op, std::uint32_t systemCode, int skip) {
  failures_[op].push_back({systemCode, skip});
}

void SimulatedBackend::ShortWriteNext(std::uint32_t count) { shortWrites_.push_back(count); }

// The name must have been added, since at() throws std::out_of_range otherwise. With bytes queued
// at 10, 20 and 30, new ones for 20 go in just before 30.
void SimulatedBackend::InjectInput(const std::string& name, std::int64_t atNs,
                                   std::vector<std::uint8_t> bytes) {
  auto& injected = ports_.at(name).injected;
  // Keep the queue in time order; bytes of the same time stay in the order given.
  auto at = std::upper_bound(injected.begin(), injected.end(), atNs,
                             [](std::int64_t t, const TimedByte& b) { return t < b.atNs; });
  std::vector<TimedByte> timed;
  timed.reserve(bytes.size());
  for (auto b : bytes) timed.push_back({atNs, b});
  injected.insert(at, timed.begin(), timed.end());
}

// The clock never runs backwards: an earlier time is ignored. Bytes that fall due are not queued
// here but by the next call that runs Deliver.
void SimulatedBackend::AdvanceTo(std::int64_t atNs) { nowNs_ = std::max(nowNs_, atNs); }

const LineSettings& SimulatedBackend::SettingsOf(const std::string& name) const {
  return ports_.at(name).settings;
}
const Timeouts& SimulatedBackend::TimeoutsOf(const std::string& name) const {
  return ports_.at(name).timeouts;
}
std::vector<std::vector<std::uint8_t>> SimulatedBackend::WrittenBytes() const {
  std::vector<std::vector<std::uint8_t>> out;
  for (const TraceEntry& e : trace_) {
    if (e.op == Op::kWrite) out.push_back(e.bytes);
  }
  return out;
}
std::vector<std::string> SimulatedBackend::OpenAttempts() const {
  std::vector<std::string> out;
  for (const TraceEntry& e : trace_) {
    if (e.op == Op::kOpen) out.push_back(e.name);
  }
  return out;
}
bool SimulatedBackend::IsOpen(const std::string& name) const { return ports_.at(name).open; }
// Counts only what earlier calls have delivered; bytes that have fallen due since then are not
// included.
std::size_t SimulatedBackend::PendingInput(const std::string& name) const {
  return ports_.at(name).input.size();
}

// The pointer stays good while ports are added, because map nodes do not move.
SimulatedBackend::Port* SimulatedBackend::PortOf(Handle port) {
  auto it = handles_.find(port);
  if (it == handles_.end()) return nullptr;
  return &ports_.at(it->second);
}

// Uses up one scheduled step for this op. On true the code is already in lastError_, where callers
// pick it up; on false lastError_ keeps its old value.
bool SimulatedBackend::Fails(Op op) {
  auto it = failures_.find(op);
  if (it == failures_.end() || it->second.empty()) return false;
  auto& next = it->second.front();
  if (next.skip > 0) {
    --next.skip;
    return false;
  }
  lastError_ = next.code;
  it->second.pop_front();
  return true;
}

// The reference holds only until trace_ grows or is cleared, so a call records itself once and
// finishes with the entry before another is added.
TraceEntry& SimulatedBackend::Record(Op op) {
  TraceEntry entry;
  entry.op = op;
  entry.startNs = nowNs_;
  entry.endNs = nowNs_;
  trace_.push_back(std::move(entry));
  return trace_.back();
}

bool SimulatedBackend::Refuse(TraceEntry& entry, std::uint32_t code) {
  lastError_ = code;
  entry.ok = false;
  return false;
}

// Gives the earlier of the peer's next byte and the first injected one, without taking either.
std::optional<std::int64_t> SimulatedBackend::NextArrival(Port& port) {
  std::optional<std::int64_t> next;
  if (port.peer) next = port.peer->NextByteTime();
  if (!port.injected.empty() && (!next || port.injected.front().atNs < *next)) {
    next = port.injected.front().atNs;
  }
  return next;
}

// atNs must be the time NextArrival has just given, as that tells which source is due. When both
// sources have a byte at the same time, the injected one goes first.
void SimulatedBackend::TakeArrival(Port& port, std::int64_t atNs) {
  std::uint8_t value = 0;
  bool fromPeer = false;
  if (!port.injected.empty() && port.injected.front().atNs == atNs) {
    value = port.injected.front().value;
    port.injected.pop_front();
  } else {
    value = port.peer->TakeByte();
    fromPeer = true;
  }
  // The service drops input that arrives while DSR sensitivity is on and DSR is low.
  if (port.open && fromPeer && port.settings.fDsrSensitivity && !port.peer->Dsr(atNs)) {
    ++discardedByDsr_;
    return;
  }
  // A byte for a closed port or a full queue is lost, though it has already been taken from its
  // source, and it is not counted in discardedByDsr_.
  if (port.open && port.input.size() < kInputQueueLimit) port.input.push_back(value);
}

void SimulatedBackend::Deliver(Port& port, std::int64_t atNs) {
  // The next arrival is asked for again after each byte, because taking one can change what comes
  // next.
  for (auto next = NextArrival(port); next && *next <= atNs; next = NextArrival(port)) {
    TakeArrival(port, *next);
  }
}

std::uint32_t SimulatedBackend::ReadWaiting(Port& port, std::uint8_t* bytes, std::uint32_t count) {
  std::uint32_t n = 0;
  while (n < count && !port.input.empty()) {
    bytes[n++] = port.input.front();
    port.input.pop_front();
  }
  return n;
}

Handle SimulatedBackend::Open(const char* name) {
  auto& entry = Record(Op::kOpen);
  entry.name = name ? name : "";
  std::uint32_t refusal = 0;
  auto it = ports_.find(entry.name);
  // Checked before the name is looked up, so a scheduled failure is used up even by an open of an
  // unknown or busy port.
  if (Fails(Op::kOpen)) {
    refusal = lastError_;
  } else if (it == ports_.end()) {
    refusal = ENOENT;
  } else if (it->second.open) {
    refusal = EBUSY;
  }
  if (refusal != 0) {
    Refuse(entry, refusal);
    return kNoPort;
  }
  Port& port = it->second;
  if (port.peer) {
    // Whatever the device sent while nobody listened is gone (the port is
    // still closed here, so delivering drops it).
    Deliver(port, nowNs_);
    port.peer->HostOpened(nowNs_);
  }
  port.open = true;
  port.input.clear();
  // Handle numbers are not reused, so a handle kept after Close is refused with EBADF instead of
  // reaching a later open.
  Handle handle = nextHandle_++;
  handles_[handle] = it->first;
  return handle;
}

bool SimulatedBackend::GetSettings(Handle h, LineSettings& settings) {
  auto& entry = Record(Op::kGetSettings);
  Port* port = PortOf(h);
  if (!port) return Refuse(entry, EBADF);
  if (Fails(Op::kGetSettings)) return Refuse(entry, lastError_);
  settings = port->settings;
  entry.settings = settings;
  return true;
}

bool SimulatedBackend::SetSettings(Handle h, const LineSettings& settings) {
  auto& entry = Record(Op::kSetSettings);
  entry.settings = settings;
  Port* port = PortOf(h);
  if (!port) return Refuse(entry, EBADF);
  if (Fails(Op::kSetSettings)) return Refuse(entry, lastError_);
  // Bytes that are already due are judged by the old DSR sensitivity, so they must be delivered
  // before the settings change.
  Deliver(*port, nowNs_);
  bool rtsChanged = RtsRaised(port->settings) != RtsRaised(settings);
  port->settings = settings;
  if (rtsChanged && port->peer) port->peer->HostRts(nowNs_, RtsRaised(settings));
  return true;
}

bool SimulatedBackend::GetTimeouts(Handle h, Timeouts& timeouts) {
  auto& entry = Record(Op::kGetTimeouts);
  Port* port = PortOf(h);
  if (!port) return Refuse(entry, EBADF);
  if (Fails(Op::kGetTimeouts)) return Refuse(entry, lastError_);
  timeouts = port->timeouts;
  entry.timeouts = timeouts;
  return true;
}

bool SimulatedBackend::SetTimeouts(Handle h, const Timeouts& timeouts) {
  auto& entry = Record(Op::kSetTimeouts);
  entry.timeouts = timeouts;
  Port* port = PortOf(h);
  if (!port) return Refuse(entry, EBADF);
  if (Fails(Op::kSetTimeouts)) return Refuse(entry, lastError_);
  port->timeouts = timeouts;
  return true;
}

bool SimulatedBackend::SetQueueSizes(Handle h, std::uint32_t, std::uint32_t) {
  auto& entry = Record(Op::kSetQueueSizes);
  if (!PortOf(h)) return Refuse(entry, EBADF);
  if (Fails(Op::kSetQueueSizes)) return Refuse(entry, lastError_);
  return true;
}

bool SimulatedBackend::Purge(Handle h) {
  auto& entry = Record(Op::kPurge);
  Port* port = PortOf(h);
  if (!port) return Refuse(entry, EBADF);
  if (Fails(Op::kPurge)) return Refuse(entry, lastError_);
  // Delivering first makes the purge cover bytes that have arrived but are not yet queued; without
  // it they would turn up in the next read.
  Deliver(*port, nowNs_);
  port->input.clear();
  return true;
}

bool SimulatedBackend::ClearErrors(Handle h) {
  auto& entry = Record(Op::kClearErrors);
  if (!PortOf(h)) return Refuse(entry, EBADF);
  if (Fails(Op::kClearErrors)) return Refuse(entry, lastError_);
  return true;
}

// Only a look at the queue: it moves no time and is not recorded, so the
// trace of an exchange stays the same whoever looks.
bool SimulatedBackend::InputWaiting(Handle h, std::uint32_t& count) {
  count = 0;
  Port* port = PortOf(h);
  if (!port) {
    lastError_ = EBADF;
    return false;
  }
  // Fails has already stored the code, and there is no trace entry to mark.
  if (Fails(Op::kInputWaiting)) return false;
  Deliver(*port, nowNs_);
  count = static_cast<std::uint32_t>(port->input.size());
  return true;
}

bool SimulatedBackend::Write(Handle h, const std::uint8_t* bytes, std::uint32_t count,
                             std::uint32_t& written) {
  auto& entry = Record(Op::kWrite);
  entry.requested = count;
  written = 0;
  Port* port = PortOf(h);
  if (!port) return Refuse(entry, EBADF);
  // Tested before Fails, so a stopped write leaves scheduled failures and short counts in place
  // for later.
  if (StopRequested()) return Refuse(entry, EINTR);
  if (Fails(Op::kWrite)) return Refuse(entry, lastError_);
  Deliver(*port, nowNs_);
  std::uint32_t taken = count;
  if (!shortWrites_.empty()) {
    // A short count above the request changes nothing but is still used up.
    taken = std::min(count, shortWrites_.front());
    shortWrites_.pop_front();
  }
  entry.bytes.assign(bytes, bytes + taken);
  const std::int64_t start = nowNs_;
  if (port->peer) {
    for (std::uint32_t i = 0; i < taken; ++i) {
      // A byte has arrived only after its whole wire time: three bytes arrive one, two and three
      // byte times after the start. The peer hears of them at once, ahead of the clock.
      port->peer->HostByte(start + static_cast<std::int64_t>(i + 1) * protocol::kByteTimeNs, bytes[i]);
    }
  }
  if (writeBlocks_) {
    nowNs_ = start + static_cast<std::int64_t>(taken) * protocol::kByteTimeNs;
    Deliver(*port, nowNs_);
  }
  written = taken;
  trace_.back().endNs = nowNs_;
  return true;
}

bool SimulatedBackend::Read(Handle h, std::uint8_t* bytes, std::uint32_t count, std::uint32_t& got) {
  auto& entry = Record(Op::kRead);
  entry.requested = count;
  got = 0;
  Port* port = PortOf(h);
  if (!port) return Refuse(entry, EBADF);
  if (StopRequested()) return Refuse(entry, EINTR);
  if (Fails(Op::kRead)) return Refuse(entry, lastError_);
  const Timeouts t = port->timeouts;
  Deliver(*port, nowNs_);
  // Waiting bytes are taken under every regime, and they are the whole result for kImmediate.
  got = ReadWaiting(*port, bytes, count);

  switch (RegimeOf(t)) {
    case ReadRegime::kImmediate:
      break;
    case ReadRegime::kFirstByte:
      if (got == 0) {
        auto next = NextArrival(*port);
        // With a constant of 500, a byte due in 120 ms ends the read at 120 ms; silence ends it at
        // 500 ms with got at 0.
        const std::int64_t limit = nowNs_ + Ms(t.ReadTotalTimeoutConstant);
        if (next && *next <= limit) {
          nowNs_ = std::max(nowNs_, *next);
          Deliver(*port, nowNs_);
          got = ReadWaiting(*port, bytes, count);
        } else {
          nowNs_ = limit;
        }
      }
      break;
    case ReadRegime::kTotal: {
      const std::int64_t totalMs = static_cast<std::int64_t>(t.ReadTotalTimeoutConstant) +
                                   static_cast<std::int64_t>(t.ReadTotalTimeoutMultiplier) * count;
      // A constant of 100 and a multiplier of 10 give a read of 5 bytes 150 ms from its start.
      // Both at 0 mean no total limit.
      const std::int64_t deadline = totalMs > 0 ? entry.startNs + Ms(totalMs) : kForever;
      const std::int64_t interval =
          t.ReadIntervalTimeout > 0 ? Ms(t.ReadIntervalTimeout) : kForever;
      std::int64_t lastByteAt = nowNs_;
      while (got < count) {
        auto next = NextArrival(*port);
        std::int64_t limit = deadline;
        // The gap limit applies only once a byte is in hand. With an interval of 20 ms and bytes
        // due at 10 and 50 ms, the read ends at 30 ms with one byte.
        if (got > 0 && interval != kForever) limit = std::min(limit, lastByteAt + interval);
        if (!next || *next > limit) {
          // Nothing more comes in time; a read without any limit would block
          // for ever on a silent line, which the simulation ends here instead.
          if (limit != kForever) nowNs_ = std::max(nowNs_, limit);
          break;
        }
        nowNs_ = std::max(nowNs_, *next);
        Deliver(*port, nowNs_);
        std::uint32_t more = ReadWaiting(*port, bytes + got, count - got);
        // A byte dropped for DSR moves the clock but yields nothing, so it does not restart the
        // interval.
        if (more > 0) lastByteAt = nowNs_;
        got += more;
      }
      break;
    }
  }
  trace_.back().bytes.assign(bytes, bytes + got);
  trace_.back().endNs = nowNs_;
  return true;
}

bool SimulatedBackend::Close(Handle h) {
  auto& entry = Record(Op::kClose);
  Port* port = PortOf(h);
  if (!port) return Refuse(entry, EBADF);
  // A failed close still releases the handle, as the operating system does.
  bool fails = Fails(Op::kClose);
  // The peer hears of the close even when a failure is scheduled, since the port is released
  // either way.
  if (port->peer) port->peer->HostClosed(nowNs_);
  port->open = false;
  port->input.clear();
  handles_.erase(h);
  if (fails) return Refuse(entry, lastError_);
  return true;
}

void SimulatedBackend::Pause(std::int32_t milliseconds) {
  auto& entry = Record(Op::kPause);
  entry.pauseMs = milliseconds;
  // A pause belongs to no handle, so the peer of every open port is told, before the clock moves.
  for (auto& [name, port] : ports_) {
    if (port.open && port.peer) port.peer->HostPaused(nowNs_, milliseconds);
  }
  // The trace and the peers get the pause as asked, but a negative one takes no time.
  if (!StopRequested()) nowNs_ += Ms(std::max<std::int32_t>(milliseconds, 0));
  entry.endNs = nowNs_;
}

}  // namespace tidewren::serial
