// Fetching the logged dives one request at a time.
#pragma once

#include <cstdint>

#include "link/protocol.h"
#include "tidewren/sapi.h"

namespace tidewren::divedata {

using protocol::kFirstDiveCommand;
using protocol::kNextDiveCommand;

// Sends one dive request and stacks the data bytes of the packets that
// answer it, up to the first packet of fewer than 32 bytes. Returns 1 when a
// dive is on the stack or the computer answered that it has no more
// (EndOfDives 1); 0 on failure with the error set. `overflowed` tells whether
// the dive brought more bytes than the stack holds.
std::int32_t RequestDive(std::uint8_t command, bool& overflowed);
std::int32_t RequestDive(std::uint8_t command);

// Wait, request and read one dive into the record. 1 when the record holds a
// dive, or when the dives are at their end (EndOfDives 1, the record
// untouched, the status "No Dives" or "Download Complete" sent). 0 on failure.
std::int32_t FetchFirstDive(DiveRecord* record);
std::int32_t FetchNextDive(DiveRecord* record);

}  // namespace tidewren::divedata
