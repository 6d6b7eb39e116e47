// The logged dives the device holds, and the order in which their bytes go
// out. A host stacks a dive's bytes as they arrive and pops them back, so the
// device sends each part reversed and the parts in reverse order:
//   [earlier bytes] reversed trailer, 0x80, reversed profile, reversed header
// and the host pops header, profile, the 0x80 marker and trailer, in that order.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "link/protocol.h"

namespace tidewren::sim {

using protocol::kProfileEndMarker;

// What a host decodes from one dive.
struct DecodedDive {
  std::array<std::uint8_t, protocol::kDiveHeaderBytes> header{};
  std::vector<std::uint8_t> profile;  // never holds kProfileEndMarker
  std::array<std::uint8_t, protocol::kDiveTrailerBytes> trailer{};

  friend bool operator==(const DecodedDive&, const DecodedDive&) = default;
};

// One dive as the device holds it: what a host decodes, plus bytes sent ahead
// of the trailer that a host never reads.
struct Dive {
  DecodedDive decoded;
  std::vector<std::uint8_t> earlier;  // sent first, in this order
};

using DiveLog = std::vector<Dive>;

// The dive's bytes in the order they go out.
std::vector<std::uint8_t> WireBytes(const Dive& dive);

// Empty when the dive can be sent; otherwise why not: a profile byte 0x80
// would end the profile early, and a dive whose length is a multiple of 32
// would end on a full packet, which tells a host that more follows.
std::string CheckDive(const Dive& dive);

// What a host should decode from the log, dive by dive.
std::vector<DecodedDive> ExpectedDecoding(const DiveLog& log);

// A deterministic log of `count` dives with varied lengths: the first fits in
// one packet, the others span several; some headers and trailers hold 0x80.
DiveLog GenerateDiveLog(std::uint64_t seed, std::size_t count);

// Dive log files are text. '#' starts a comment; blank lines are ignored.
// A line "dive" starts a dive; the lines after it give its parts as hex bytes:
//   dive
//   header  0D 01 80 ...        (exactly 14 bytes)
//   profile 10 12 14 ...        (any number, none 80; may be left out)
//   trailer 01 02 03 04         (exactly 4 bytes)
//   earlier AA BB               (optional; sent ahead of the trailer)
bool LoadDiveLog(const std::string& path, DiveLog& log, std::string& error);
bool ParseDiveLog(const std::string& text, DiveLog& log, std::string& error);
std::string FormatDiveLog(const DiveLog& log);

}  // namespace tidewren::sim
