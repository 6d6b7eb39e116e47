#include "divedata/dive_stack.h"

#include "link/link_state.h"

namespace tidewren::divedata {

using link::kDiveStackTop;
using link::State;

void ResetDiveStack() { State().DiveStackPosition = kDiveStackTop; }

void PushDiveByte(std::uint8_t value) {
  auto& s = State();
  s.DiveStack[s.DiveStackPosition] = value;
  --s.DiveStackPosition;
  if (s.DiveStackPosition < 0) {
    s.DiveStackPosition = kDiveStackTop;
    link::SetError(SAPI_ERROR_STACK_OVERFLOW);
  }
}

std::uint8_t PopDiveByte() {
  auto& s = State();
  ++s.DiveStackPosition;
  if (s.DiveStackPosition > kDiveStackTop) {
    s.DiveStackPosition = 0;
    link::SetError(SAPI_ERROR_STACK_UNDERFLOW);
  }
  return s.DiveStack[s.DiveStackPosition];
}

std::int32_t StackedByteCount() { return kDiveStackTop - State().DiveStackPosition; }

}  // namespace tidewren::divedata
