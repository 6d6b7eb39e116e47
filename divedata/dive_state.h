// The dive download's own state: the stack the dives' bytes are pushed onto,
// whether the dives are at their end, and whether the computer data leave
// out the profile data. Put back with the link's state (ResetLinkState).
#pragma once

#include <cstdint>

namespace tidewren::divedata {

inline constexpr int kDiveStackSize = 6554;
inline constexpr int kDiveStackTop = kDiveStackSize - 1;  // 6553

struct DiveState {
  std::uint8_t DiveStack[kDiveStackSize] = {};
  std::int32_t DiveStackPosition = kDiveStackTop;
  std::int32_t EndOfDives = 0;
  std::int32_t ExcludeProfileData = 0;
};

// The process-wide dive download state, as at program start after each
// ResetLinkState.
DiveState& Dives();

}  // namespace tidewren::divedata
