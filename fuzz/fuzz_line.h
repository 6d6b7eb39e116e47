// A serial line whose far end sends the fuzzer's bytes, on the simulated
// serial service in virtual time, with the link's port open on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "link/serial/line_peer.h"
#include "link/serial/simulated_backend.h"

namespace tidewren::fuzz {

// When the far end sends. The link discards what is waiting before each
// command, so bytes that are there from the start reach only a receiver that
// sends nothing first.
enum class Replay {
  kFromOpen,    // the bytes follow one another from the moment the port is open
  kAsAnswers,   // each command the host sends is answered with the next bytes
};

// The first input byte chooses the timing: 0 sends all the other bytes at
// once (from the open, or as the answer to the first command); k > 0 sends
// them in pieces of k bytes (from the open 1.5 s apart, or one piece per
// command), so that reads also time out in the middle of a packet.
class FuzzLine {
 public:
  FuzzLine(const std::uint8_t* data, std::size_t size, Replay replay);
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
  // The far end: replays the bytes at their times, and notes the commands the
  // host sends only to time its answers.
  class ReplayPeer final : public serial::LinePeer {
   public:
    ReplayPeer(const std::uint8_t* bytes, std::size_t count, std::size_t piece, Replay replay);
    void HostByte(std::int64_t, std::uint8_t) override { heard_ = true; }
    void HostRts(std::int64_t atNs, bool raised) override;
    std::optional<std::int64_t> NextByteTime() override;
    std::uint8_t TakeByte() override { return bytes_[next_++]; }
    bool Dsr(std::int64_t) override { return true; }
    // Every byte has been put on the line and taken off it.
    bool AllSent() const { return next_ >= count_; }

   private:
    // Puts the next piece on the line from atNs on, a byte a nanosecond.
    void Release(std::int64_t atNs);

    const std::uint8_t* bytes_;
    std::size_t count_;
    std::size_t piece_;
    Replay replay_;
    std::vector<std::int64_t> times_;  // of the bytes on the line so far
    std::size_t next_ = 0;
    bool heard_ = false;
  };

  ReplayPeer peer_;
  serial::SimulatedBackend sim_;
  std::size_t sent_ = 0;
};

// Stops the process so that libFuzzer keeps the input.
[[noreturn]] void Violated(const char* what);

}  // namespace tidewren::fuzz
