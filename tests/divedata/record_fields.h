// A second reading of the ComputerData record, for tests only: each memory
// address goes to its named field, and each word is taken by value. It is
// written apart from divedata/record_image.h on purpose, with its own
// literal addresses: the two agreeing over the whole record is the check
// that the offsets of the one the code uses are right.
#pragma once

#include <cstdint>

#include "tidewren/sapi.h"

namespace tidewren::testing {

// The byte at a memory address (0 to 112) as the dive computer holds it.
std::uint8_t FieldByte(const ComputerData& record, std::uint16_t address);
void SetFieldByte(ComputerData& record, std::uint16_t address, std::uint8_t value);

}  // namespace tidewren::testing
