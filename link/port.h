// Opening, probing and closing the port; the connection's record is in
// connection.h.
#pragma once

#include <cstdint>

#include "link/connection.h"

namespace tidewren::link {

void RestorePortSettings();

// A write that may change the byte the probe read: the probe's reading of it
// is no longer what the device holds.
void ForgetProbedModel(std::uint16_t address, std::int32_t count);

}  // namespace tidewren::link
