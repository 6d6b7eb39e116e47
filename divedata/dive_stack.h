// The stack that a dive's bytes go onto as they arrive and come off again,
// last byte first. It fills downward from the top cell and is read upward.
#pragma once

#include <cstdint>

namespace tidewren::divedata {

// Drops whatever the stack holds: the next push writes the top cell.
void ResetDiveStack();
// Stores the byte at the position and lowers it; below cell 0 the position
// goes back to the top and SAPI_ERROR_STACK_OVERFLOW is set.
void PushDiveByte(std::uint8_t value);
// Raises the position and reads the cell there; above the top cell the
// position goes to 0 and SAPI_ERROR_STACK_UNDERFLOW is set.
std::uint8_t PopDiveByte();
// The number of bytes that pops can take before running past the top.
std::int32_t StackedByteCount();

}  // namespace tidewren::divedata
