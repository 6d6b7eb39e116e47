/*
 * Keeps the dive's bytes in the shared state that Dives() returns. The position names the next
 * free cell, so a push writes before it lowers the position and a pop raises it before it reads.
 */
#include "divedata/dive_stack.h"

#include "divedata/dive_state.h"
#include "link/error_state.h"
#include "tidewren/sapi.h"

namespace tidewren::divedata {

void ResetDiveStack() { Dives().DiveStackPosition = kDiveStackTop; }

void PushDiveByte(std::uint8_t value) {
  Dives().DiveStack[Dives().DiveStackPosition] = value;
  --Dives().DiveStackPosition;
  if (Dives().DiveStackPosition < 0) {
    Dives().DiveStackPosition = kDiveStackTop;
    link::SetError(SAPI_ERROR_STACK_OVERFLOW);
  }
}

std::uint8_t PopDiveByte() {
  ++Dives().DiveStackPosition;
  if (Dives().DiveStackPosition > kDiveStackTop) {
    Dives().DiveStackPosition = 0;
    link::SetError(SAPI_ERROR_STACK_UNDERFLOW);
  }
  return Dives().DiveStack[Dives().DiveStackPosition];
}

// After three pushes the position is 6550, so the count is 6553 - 6550 = 3.
std::int32_t StackedByteCount() { return kDiveStackTop - Dives().DiveStackPosition; }

}  // namespace tidewren::divedata
