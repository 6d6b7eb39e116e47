/*
 * Builds a repeatable dive log from a seed, tells whether a dive can be sent, and flattens it into
 * the order the wire needs. CheckDive has to count the same bytes WireBytes emits, and
 * GenerateDive relies on it to correct its own lengths. All dives draw from one Prng, so adding or
 * reordering a draw changes everything generated after it.
 */
#include "sim/dive_log.h"

#include <algorithm>

#include "sim/prng.h"

namespace tidewren::sim {

std::vector<std::uint8_t> WireBytes(const Dive& dive) {
  const DecodedDive& d = dive.decoded;
  std::vector<std::uint8_t> out(dive.earlier);
  out.insert(out.end(), d.trailer.rbegin(), d.trailer.rend());
  out.push_back(kProfileEndMarker);
  out.insert(out.end(), d.profile.rbegin(), d.profile.rend());
  out.insert(out.end(), d.header.rbegin(), d.header.rend());
  return out;
}

std::string CheckDive(const Dive& dive) {
  const auto& profile = dive.decoded.profile;
  if (std::find(profile.begin(), profile.end(), kProfileEndMarker) != profile.end()) {
    return "the profile holds the byte 80";
  }
  // The 1 is the marker WireBytes inserts. With nothing earlier, 4 + 1 + 13 + 14 = 32 for a
  // 13-byte profile, which is refused.
  const std::size_t size =
      dive.earlier.size() + dive.decoded.trailer.size() + 1 + profile.size() + dive.decoded.header.size();
  if (size % protocol::kStreamPacketData == 0) {
    return "the dive is " + std::to_string(size) + " bytes long, a multiple of 32";
  }
  return {};
}

std::vector<DecodedDive> ExpectedDecoding(const DiveLog& log) {
  std::vector<DecodedDive> out;
  out.reserve(log.size());
  for (const Dive& dive : log) out.push_back(dive.decoded);
  return out;
}

namespace {

template <std::size_t N>
void FillRandom(std::array<std::uint8_t, N>& bytes, Prng& prng) {
  for (auto& b : bytes) b = prng.Byte();
}

std::uint8_t ProfileByte(Prng& prng) {
  std::uint8_t b = prng.Byte();
  // 0x80 becomes 0x7F instead of being drawn again, so a profile byte costs exactly one draw.
  return b == kProfileEndMarker ? static_cast<std::uint8_t>(b - 1) : b;
}

Dive GenerateDive(Prng& prng, std::size_t index) {
  Dive dive;
  FillRandom(dive.decoded.header, prng);
  FillRandom(dive.decoded.trailer, prng);
  // Every other dive carries 0x80 where it must not be taken for the marker.
  if (index % 2 == 1) dive.decoded.header[prng.Below(dive.decoded.header.size())] = kProfileEndMarker;
  if (index % 3 == 2) dive.decoded.trailer[prng.Below(dive.decoded.trailer.size())] = kProfileEndMarker;
  // The first dive comes to at most 3 + 4 + 1 + 8 + 14 = 30 bytes, under one packet; the others
  // have at least 39.
  const std::size_t profileSize = index == 0 ? prng.Between(0, 8) : prng.Between(20, 700);
  dive.decoded.profile.resize(profileSize);
  for (auto& b : dive.decoded.profile) b = ProfileByte(prng);
  dive.earlier.resize(index == 0 ? prng.Between(0, 3) : prng.Between(0, 6));
  for (auto& b : dive.earlier) b = prng.Byte();
  // ProfileByte keeps the marker out, so only the length can fail here: 64 becomes 65.
  if (!CheckDive(dive).empty()) dive.earlier.push_back(prng.Byte());  // off a multiple of 32
  return dive;
}

}  // namespace

DiveLog GenerateDiveLog(std::uint64_t seed, std::size_t count) {
  Prng prng(seed);
  DiveLog log;
  log.reserve(count);
  for (std::size_t i = 0; i < count; ++i) log.push_back(GenerateDive(prng, i));
  return log;
}

}  // namespace tidewren::sim
