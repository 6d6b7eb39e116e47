// The link's fixed pauses: noted in the packet trace, then slept through on
// the serial service in force.
#pragma once

#include <cstdint>

namespace tidewren::link {

void Pause(std::int32_t milliseconds);

}  // namespace tidewren::link
