// A serial line whose far end sends the fuzzer's bytes, on the simulated
// serial service in virtual time, with the link's port open on it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "link/serial/line_peer.h"
#include "link/serial/simulated_backend.h"

namespace tidewren::fuzz {

// The first input byte chooses the timing: 0 puts all the other bytes on the
// line at once; k > 0 sends them in pieces of k bytes, 1.5 s apart, so that
// reads also time out in the middle of a packet.
class FuzzLine {
 public:
  FuzzLine(const std::uint8_t* data, std::size_t size);
  ~FuzzLine();
  FuzzLine(const FuzzLine&) = delete;
  FuzzLine& operator=(const FuzzLine&) = delete;

  // The number of bytes the far end sends.
  std::size_t Sent() const { return sent_; }
  // Every byte sent has been read, or dropped by the service.
  bool Drained();
  // Forgets the service's record of calls, which only grows.
  void ForgetCalls() { sim_.ClearTrace(); }

 private:
  // The far end: replays the bytes at their times, ignores what the host sends.
  class ReplayPeer final : public serial::LinePeer {
   public:
    ReplayPeer(const std::uint8_t* bytes, std::size_t count, std::size_t piece)
        : bytes_(bytes), count_(count), piece_(piece) {}
    void HostByte(std::int64_t, std::uint8_t) override {}
    void HostRts(std::int64_t, bool) override {}
    std::optional<std::int64_t> NextByteTime() override;
    std::uint8_t TakeByte() override { return bytes_[next_++]; }
    bool Dsr(std::int64_t) override { return true; }

   private:
    const std::uint8_t* bytes_;
    std::size_t count_;
    std::size_t piece_;
    std::size_t next_ = 0;
  };

  ReplayPeer peer_;
  serial::SimulatedBackend sim_;
  std::size_t sent_ = 0;
};

// Stops the process so that libFuzzer keeps the input.
[[noreturn]] void Violated(const char* what);

}  // namespace tidewren::fuzz
