#include "fuzz_line.h"

#include <cstdio>
#include <cstdlib>

#include "link/link_state.h"

namespace tidewren::fuzz {

namespace {
constexpr const char* kPort = "FUZZ";
constexpr std::int64_t kPieceGapNs = serial::Ms(1500);
}  // namespace

namespace {
std::size_t PieceOf(const std::uint8_t* data, std::size_t size) {
  return size == 0 || data[0] == 0 ? static_cast<std::size_t>(-1) : data[0];
}
}  // namespace

std::optional<std::int64_t> FuzzLine::ReplayPeer::NextByteTime() {
  if (next_ >= count_) return std::nullopt;
  // After the port opened (the bytes of an instant before are dropped), each
  // piece a gap after the one before.
  return 1 + static_cast<std::int64_t>(next_ / piece_) * kPieceGapNs +
         static_cast<std::int64_t>(next_ % piece_);
}

FuzzLine::FuzzLine(const std::uint8_t* data, std::size_t size)
    : peer_(size == 0 ? data : data + 1, size == 0 ? 0 : size - 1, PieceOf(data, size)),
      sent_(size == 0 ? 0 : size - 1) {
  link::ResetLinkState(&sim_);
  sim_.AddPort(kPort, &peer_);
  if (sAPI_InitalizeCommPort(kPort) == 0) Violated("the simulated port does not open");
}

bool FuzzLine::Drained() { return !peer_.NextByteTime() && sim_.PendingInput(kPort) == 0; }

FuzzLine::~FuzzLine() {
  sAPI_CloseCommPort();
  link::ResetLinkState();
}

void Violated(const char* what) {
  std::fprintf(stderr, "fuzz: %s\n", what);
  std::abort();
}

}  // namespace tidewren::fuzz
