/*
 * Replays fuzzer input as timed serial traffic. The constructor resets the link onto the simulated
 * service, attaches the peer, then opens the port. Due times collect in times_, all at
 * construction or piece by piece as RTS drops after a command.
 */
#include "fuzz_line.h"

#include <cstdio>
#include <cstdlib>

#include "link/link_reset.h"
#include "tidewren/sapi.h"

namespace tidewren::fuzz {

namespace {
constexpr const char* kPort = "FUZZ";
constexpr std::int64_t kPieceGapNs = serial::Ms(1500);
}  // namespace

namespace {
std::size_t PieceOf(const std::uint8_t* data, std::size_t size) {
  // The largest size_t stands for one unbroken piece, which also keeps the divisor piece_ from
  // being zero.
  return size == 0 || data[0] == 0 ? static_cast<std::size_t>(-1) : data[0];
}
}  // namespace

FuzzLine::ReplayPeer::ReplayPeer(const std::uint8_t* bytes, std::size_t count, std::size_t piece, Replay replay)
    : bytes_(bytes), count_(count), piece_(piece), replay_(replay) {
  times_.reserve(count);
  if (replay_ != Replay::kFromOpen) return;
  // After the port opened (the bytes of an instant before are dropped), each
  // piece a gap after the one before.
  for (std::size_t i = 0; i < count; ++i) {
    // With piece_ 4, byte 9 is due at 1 + 2 * kPieceGapNs + 1.
    times_.push_back(1 + static_cast<std::int64_t>(i / piece_) * kPieceGapNs + static_cast<std::int64_t>(i % piece_));
  }
}

void FuzzLine::ReplayPeer::HostRts(std::int64_t atNs, bool raised) {
  // A command has gone out once the host lowers RTS after sending it.
  if (raised || !heard_ || replay_ != Replay::kAsAnswers) return;
  heard_ = false;
  Release(atNs);
}

void FuzzLine::ReplayPeer::Release(std::int64_t atNs) {
  // Comparing the remainder first keeps the sum from wrapping when piece_ is the maximum; with 10
  // bytes, 8 queued and piece_ 4, end is 10.
  const std::size_t end = count_ - times_.size() < piece_ ? count_ : times_.size() + piece_;
  for (std::int64_t at = atNs + 1; times_.size() < end; ++at) times_.push_back(at);
}

std::optional<std::int64_t> FuzzLine::ReplayPeer::NextByteTime() {
  if (next_ >= times_.size()) return std::nullopt;
  return times_[next_];
}

FuzzLine::FuzzLine(const std::uint8_t* data, std::size_t size, Replay replay)
    : peer_(size == 0 ? data : data + 1, size == 0 ? 0 : size - 1, PieceOf(data, size), replay),
      sent_(size == 0 ? 0 : size - 1) {
  link::ResetLinkState(&sim_);
  sim_.AddPort(kPort, &peer_);
  if (sAPI_InitalizeCommPort(kPort) == 0) Violated("the simulated port does not open");
}

bool FuzzLine::Drained() { return peer_.AllSent() && sim_.PendingInput(kPort) == 0; }

FuzzLine::~FuzzLine() {
  // Close before the members are destroyed, while the link can still reach sim_.
  sAPI_CloseCommPort();
  link::ResetLinkState();
}

void Violated(const char* what) {
  std::fprintf(stderr, "fuzz: %s\n", what);
  std::abort();
}

}  // namespace tidewren::fuzz
