// Builds a dive record from the bytes of one dive on the dive stack.
#pragma once

#include <cstdint>

#include "link/protocol.h"
#include "tidewren/sapi.h"

namespace tidewren::divedata {

using protocol::kDiveHeaderBytes;
using protocol::kDiveTrailerBytes;
using protocol::kProfileEndMarker;
// Header, marker and trailer: the fewest bytes a dive can be read from.
inline constexpr std::int32_t kShortestDive = kDiveHeaderBytes + 1 + kDiveTrailerBytes;

// Pops the dive on the stack into the record: the header (the last 14 bytes
// that arrived, last first), the profile (the bytes down to the end marker,
// last first, the marker not kept) into a buffer of its own, and the 4
// trailer bytes before the marker. Returns 1 when done; 0 when the profile
// buffer cannot be had (SAPI_ERROR_CANT_GET_MEMORY, Profile null) or when
// the dive cannot be read from the bytes it brought: shorter than header,
// marker and trailer, no marker, or too few bytes before it
// (SAPI_ERROR_STACK_UNDERFLOW, Profile null). Nothing is ever popped beyond
// the dive's bytes.
std::int32_t ReadDive(DiveRecord* record);

}  // namespace tidewren::divedata
