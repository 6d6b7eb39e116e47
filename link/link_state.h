// What the link's parts share beyond their own records: the serial service
// in force, the link's pauses, and putting every part's state back.
//
// Each part keeps its own record behind its own header: error_state.h,
// packets.h, notify.h, port.h, memory.h (and divedata/dive_state.h).
#pragma once

#include <cstdint>

#include "link/serial/serial_port.h"

namespace tidewren::link {

// The serial service in force (the operating system's unless a test says otherwise).
serial::Backend& Serial();
// The link's fixed pauses: noted in the packet trace, then slept through on
// the serial service in force.
void Pause(std::int32_t milliseconds);
// Puts every part's state back as at program start and selects the serial
// service (the operating system's when none is given). For tests and tools.
void ResetLinkState(serial::Backend* backend = nullptr);
// How many times ResetLinkState has run: state kept outside the link (the
// dive download's) puts itself back when this has changed.
std::uint64_t LinkResets();

}  // namespace tidewren::link
