// Fixtures for the dive data tests: the link on the simulated serial service
// with either the emulated dive computer or scripted input at the far end,
// the caller's notifications recorded, and dive allocations watched.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "divedata/dive_heap.h"
#include "sim/dive_log.h"
#include "tests/support/notification_log.h"
#include "tests/support/simulated_line.h"
#include "tidewren/sapi.h"

namespace tidewren::testing {

using Bytes = std::vector<std::uint8_t>;
using serial::Op;

// Watches the dive heap: the size of every allocation, and an allocation
// number (from 1) that fails. Puts the C heap back when it goes.
class AllocationWatch {
 public:
  AllocationWatch() {
    Current() = this;
    divedata::SetDiveAllocator(&Allocate);
  }
  ~AllocationWatch() {
    divedata::SetDiveAllocator(nullptr);
    Current() = nullptr;
  }
  void FailAllocation(int number) { failAt_ = number; }
  const std::vector<std::size_t>& sizes() const { return sizes_; }

 private:
  static AllocationWatch*& Current() {
    static AllocationWatch* current = nullptr;
    return current;
  }
  static void* Allocate(std::size_t bytes) {
    AllocationWatch* w = Current();
    w->sizes_.push_back(bytes);
    if (static_cast<int>(w->sizes_.size()) == w->failAt_) return nullptr;
    return std::malloc(bytes);
  }
  std::vector<std::size_t> sizes_;
  int failAt_ = 0;
};

// The link on a fresh simulated serial service, an empty caller's record
// and recorded notifications. One per test, or one per case of a table.
class LinkBench : public SimulatedLine {
 public:
  ~LinkBench() { sAPI_FreeDiveData(&data); }

  ComputerData data{};
  NotificationLog notices{sim};
};

// The emulated dive computer at the far end of the port.
class EmulatedBench : public LinkBench {
 public:
  // Starts the emulator with this memory and log and opens the port through
  // sAPI_OpenCommPort; notifications and the trace start after that.
  bool Connect(sim::Memory memory = sim::Memory(), sim::DiveLog log = {}) {
    device = sim::Device(std::move(memory), std::move(log));
    AddDevicePort();
    if (sAPI_OpenCommPort(kPort, 6) != 6) return false;
    sim.ClearTrace();
    notices.Install();
    notices.Clear();
    return true;
  }
  // The number of the device's answer `ahead` answers from now, for aiming a fault.
  int NextAnswer(int ahead = 0) const { return device.AnswersStarted() + 1 + ahead; }
};

// A far end that answers from a script: each time the host has sent a
// command and lowered RTS, the next answer is on the line at once.
class ScriptedPeer final : public serial::LinePeer {
 public:
  void Queue(Bytes answer) { answers_.push_back(std::move(answer)); }

  void HostByte(std::int64_t, std::uint8_t) override { heard_ = true; }
  void HostRts(std::int64_t atNs, bool raised) override {
    if (raised || !heard_ || answers_.empty()) return;
    heard_ = false;
    for (std::uint8_t b : answers_.front()) outgoing_.push_back({atNs, b});
    answers_.erase(answers_.begin());
  }
  std::optional<std::int64_t> NextByteTime() override {
    if (outgoing_.empty()) return std::nullopt;
    return outgoing_.front().atNs;
  }
  std::uint8_t TakeByte() override {
    const std::uint8_t value = outgoing_.front().value;
    outgoing_.erase(outgoing_.begin());
    return value;
  }
  bool Dsr(std::int64_t) override { return true; }

 private:
  std::vector<Bytes> answers_;
  std::vector<sim::TimedByte> outgoing_;
  bool heard_ = false;
};

// The middle of every pause of at least 600 ms (those before a command) in
// the line's trace, relative to `startNs`: where a stray byte lands between
// one exchange and the next.
inline std::vector<std::int64_t> CommandPauseMiddles(const serial::SimulatedBackend& line, std::int64_t startNs) {
  std::vector<std::int64_t> middles;
  for (const auto& e : line.Trace()) {
    if (e.op == Op::kPause && e.pauseMs >= 600) middles.push_back(e.startNs + serial::Ms(e.pauseMs) / 2 - startNs);
  }
  return middles;
}

// Scripted answers at the far end, one per command the host sends.
class ScriptedBench : public LinkBench {
 public:
  bool Connect() {
    sim.AddPort(kPort, &script);
    if (sAPI_InitalizeCommPort(kPort) == 0) return false;
    sim.ClearTrace();
    notices.Install();
    return true;
  }
  // The answers to the next commands, in order.
  void Answer(std::initializer_list<Bytes> answers) {
    for (const Bytes& a : answers) script.Queue(a);
  }

  ScriptedPeer script;
};

// Gives each test a fresh link state, and a caller's record for tests that
// need no line.
class DiveDataTest : public ::testing::Test, public SimulatedLine {
 protected:
  void TearDown() override { sAPI_FreeDiveData(&data); }
  ComputerData data{};
};

// A stream packet: first byte, length, data, XOR checksum.
inline Bytes StreamPacket(const Bytes& dataBytes, std::uint8_t first = 0x08) {
  Bytes p{first, static_cast<std::uint8_t>(dataBytes.size())};
  p.insert(p.end(), dataBytes.begin(), dataBytes.end());
  std::uint8_t x = 0;
  for (auto b : p) x ^= b;
  p.push_back(x);
  return p;
}
inline Bytes EndPacket(std::uint8_t first = 0x09) { return {first, 0x00, first}; }

// A dive's bytes cut into stream packets of 32 bytes, the last with the rest
// (an exact multiple of 32 gets no short packet).
inline Bytes DivePackets(const Bytes& wire, std::uint8_t first = 0x08) {
  Bytes out;
  for (std::size_t i = 0; i < wire.size(); i += 32) {
    const Bytes chunk(wire.begin() + static_cast<std::ptrdiff_t>(i),
                      wire.begin() + static_cast<std::ptrdiff_t>(std::min(wire.size(), i + 32)));
    const Bytes packet = StreamPacket(chunk, first);
    out.insert(out.end(), packet.begin(), packet.end());
  }
  return out;
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The records of a list, in order.
inline std::vector<const DiveRecord*> Records(const ComputerData& data) {
  std::vector<const DiveRecord*> out;
  for (const DiveRecord* r = data.DiveList; r != nullptr; r = r->Next) out.push_back(r);
  return out;
}

inline Bytes ProfileOf(const DiveRecord& r) {
  return r.Profile == nullptr ? Bytes{} : Bytes(r.Profile, r.Profile + r.ProfileLength);
}

// A record as the emulator's decoding of a dive puts it, and a whole list so.
inline sim::DecodedDive DecodedOf(const DiveRecord& r) {
  sim::DecodedDive d;
  std::copy_n(r.Header, 14, d.header.begin());
  d.profile = ProfileOf(r);
  std::copy_n(r.Trailer, 4, d.trailer.begin());
  return d;
}

inline std::vector<sim::DecodedDive> DecodedList(const ComputerData& data) {
  std::vector<sim::DecodedDive> out;
  for (const DiveRecord* r : Records(data)) out.push_back(DecodedOf(*r));
  return out;
}

}  // namespace tidewren::testing
