#include "divedata/dive_stack.h"

#include "link_state.h"

namespace tidewren::divedata {

using link::kDiveStackTop;
using link::State;

namespace {
constexpr std::int32_t kStackUnderflow = 18;
constexpr std::int32_t kStackOverflow = 19;
}  // namespace

void ResetDiveStack() { State().DiveStackPosition = kDiveStackTop; }

void PushDiveByte(std::uint8_t value) {
  auto& s = State();
  s.DiveStack[s.DiveStackPosition] = value;
  --s.DiveStackPosition;
  if (s.DiveStackPosition < 0) {
    s.DiveStackPosition = kDiveStackTop;
    link::SetError(kStackOverflow);
  }
}

std::uint8_t PopDiveByte() {
  auto& s = State();
  ++s.DiveStackPosition;
  if (s.DiveStackPosition > kDiveStackTop) {
    s.DiveStackPosition = 0;
    link::SetError(kStackUnderflow);
  }
  return s.DiveStack[s.DiveStackPosition];
}

std::int32_t StackedByteCount() { return kDiveStackTop - State().DiveStackPosition; }

}  // namespace tidewren::divedata
