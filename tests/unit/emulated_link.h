// The link on the simulated serial service with the emulated dive computer
// at the far end of port "SIM1", and a record of every notification.
#pragma once

#include <string>
#include <vector>

#include "link_fixture.h"
#include "sim/device.h"
#include "sim/device_peer.h"

namespace tidewren::testing {

// One notification as the caller's routines received it.
struct Notice {
  std::string kind;  // "progress", "action" or "status"
  std::string text;  // the status text, or the number
  int opensSoFar;    // port opens on the service when it came

  friend bool operator==(const Notice&, const Notice&) = default;
};

inline Notice Progress(int value) { return {"progress", std::to_string(value), -1}; }
inline Notice Action(int value) { return {"action", std::to_string(value), -1}; }
inline Notice Status(const std::string& text) { return {"status", text, -1}; }

class EmulatedLinkFixture : public LinkFixture {
 protected:
  void SetUp() override {
    link::ResetLinkState(&sim);
    sim.AddPort(kPort, &peer, FoundSettings(), FoundTimeouts());
    Recorder() = this;
    sAPI_SetProgressCallbackRoutine(&OnProgress);
    sAPI_SetActionCallbackRoutine(&OnAction);
    sAPI_SetStatusCallbackRoutine(&OnStatus);
  }
  void TearDown() override {
    Recorder() = nullptr;
    LinkFixture::TearDown();
  }

  // The settings the port had before the link opened it.
  static serial::LineSettings FoundSettings() {
    auto s = serial::SimulatedBackend::DefaultSettings();
    s.BaudRate = 19200;
    s.fParity = true;
    return s;
  }
  static serial::Timeouts FoundTimeouts() { return {50, 10, 100, 5, 5}; }

  // Notifications without the open count, for comparing with a list.
  std::vector<Notice> Notices() const {
    std::vector<Notice> out = notices;
    for (auto& n : out) n.opensSoFar = -1;
    return out;
  }
  int Opens() const { return static_cast<int>(Calls(Op::Open).size()); }
  // The bytes of every write on the line, in order.
  std::vector<Bytes> Written() const {
    std::vector<Bytes> out;
    for (const auto& e : Calls(Op::Write)) out.push_back(e.bytes);
    return out;
  }
  bool OpenPort(int delay = 6) { return sAPI_OpenCommPort(kPort, delay) == delay; }

  sim::Device device;
  sim::DevicePeer peer{device};
  std::vector<Notice> notices;

 private:
  static EmulatedLinkFixture*& Recorder() {
    static EmulatedLinkFixture* current = nullptr;
    return current;
  }
  static void Add(const std::string& kind, const std::string& text) {
    if (auto* f = Recorder()) f->notices.push_back({kind, text, f->Opens()});
  }
  static void SAPI_CALL OnProgress(std::int32_t v) { Add("progress", std::to_string(v)); }
  static void SAPI_CALL OnAction(std::int32_t v) { Add("action", std::to_string(v)); }
  static void SAPI_CALL OnStatus(const char* const* text) { Add("status", *text); }
};

}  // namespace tidewren::testing
