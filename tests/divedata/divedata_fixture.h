// Fixtures for the dive data tests: the link on the simulated serial service
// with either the emulated dive computer or scripted input at the far end,
// the caller's notifications recorded, and dive allocations watched.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "divedata/dive_heap.h"
#include "link/link_state.h"
#include "link/serial/simulated_backend.h"
#include "sim/device.h"
#include "sim/device_peer.h"

namespace tidewren::testing {

using Bytes = std::vector<std::uint8_t>;
using serial::Op;

inline constexpr const char* kPort = "SIM1";

// The caller's progress and status routines, recording what they receive.
struct Notifications {
  std::vector<int> progress;
  std::vector<std::string> statuses;

  void Install() {
    Current() = this;
    sAPI_SetProgressCallbackRoutine(&OnProgress);
    sAPI_SetStatusCallbackRoutine(&OnStatus);
  }
  void Clear() {
    progress.clear();
    statuses.clear();
  }
  ~Notifications() {
    if (Current() == this) Current() = nullptr;
  }

 private:
  static Notifications*& Current() {
    static Notifications* current = nullptr;
    return current;
  }
  static void SAPI_CALL OnProgress(std::int32_t value) {
    if (Current() != nullptr) Current()->progress.push_back(value);
  }
  static void SAPI_CALL OnStatus(const char* const* text) {
    if (Current() != nullptr) Current()->statuses.emplace_back(*text);
  }
};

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
// and recorded notifications; the link state is put back when it goes. One
// per test, or one per case of a table.
class LinkBench {
 public:
  LinkBench() { link::ResetLinkState(&sim); }
  ~LinkBench() {
    sAPI_FreeDiveData(&data);
    link::ResetLinkState();
  }
  LinkBench(const LinkBench&) = delete;
  LinkBench& operator=(const LinkBench&) = delete;

  // Bytes of every write on the line, in order.
  std::vector<Bytes> Written() const {
    std::vector<Bytes> out;
    for (const auto& e : sim.Trace()) {
      if (e.op == Op::Write) out.push_back(e.bytes);
    }
    return out;
  }

  serial::SimulatedBackend sim;
  ComputerData data{};
  Notifications notices;
};

// The emulated dive computer at the far end of the port.
class EmulatedBench : public LinkBench {
 public:
  // Starts the emulator with this memory and log and opens the port through
  // sAPI_OpenCommPort; notifications and the trace start after that.
  bool Connect(sim::Memory memory = sim::Memory(), sim::DiveLog log = {}) {
    device_ = std::make_unique<sim::Device>(std::move(memory), std::move(log));
    peer_ = std::make_unique<sim::DevicePeer>(*device_);
    sim.AddPort(kPort, peer_.get());
    if (sAPI_OpenCommPort(kPort, 6) != 6) return false;
    sim.ClearTrace();
    notices.Install();
    notices.Clear();
    return true;
  }
  sim::Device& device() { return *device_; }
  // The number of the device's answer `ahead` answers from now, for aiming a fault.
  int NextAnswer(int ahead = 0) const { return device_->AnswersStarted() + 1 + ahead; }

 private:
  std::unique_ptr<sim::Device> device_;
  std::unique_ptr<sim::DevicePeer> peer_;
};

// Scripted input at the far end: the test puts every byte the host will read
// on the line up front, as a device that answers at once would.
class ScriptedBench : public LinkBench {
 public:
  bool Connect() {
    sim.AddPort(kPort);
    if (sAPI_InitalizeCommPort(kPort) == 0) return false;
    sim.ClearTrace();
    notices.Install();
    return true;
  }
  void Answer(const Bytes& bytes) { sim.InjectInput(kPort, sim.NowNs(), bytes); }
};

// Gives each test a fresh link state, and a caller's record for tests that
// need no line.
class DiveDataTest : public ::testing::Test {
 protected:
  void SetUp() override { link::ResetLinkState(&sim); }
  void TearDown() override {
    sAPI_FreeDiveData(&data);
    link::ResetLinkState();
  }
  serial::SimulatedBackend sim;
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

}  // namespace tidewren::testing
