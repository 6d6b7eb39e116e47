// Puts the whole link back as at program start: it knows every part's record
// (error_state.h, packets.h, notify.h, connection.h, memory.h); state kept
// outside the link (divedata/dive_state.h) follows LinkResets().
#pragma once

#include <cstdint>

#include "link/serial/serial_port.h"

namespace tidewren::link {

// Puts every part's state back and selects the serial service (the operating
// system's when none is given). For tests and tools.
void ResetLinkState(serial::Backend* backend = nullptr);
// How many times ResetLinkState has run: state kept outside the link (the
// dive download's) puts itself back when this has changed.
std::uint64_t LinkResets();

}  // namespace tidewren::link
