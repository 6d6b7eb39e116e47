/*
 * Assigns default-constructed records over the link's own in place, so references already held to
 * them stay valid, then selects the serial service, counts the reset and clears the stop request.
 */
#include "link/link_reset.h"

#include "link/connection.h"
#include "link/error_state.h"
#include "link/memory.h"
#include "link/notify.h"
#include "link/packets.h"
#include "link/serial/stop_request.h"
#include "link/serial_service.h"

namespace tidewren::link {

namespace {
std::uint64_t resets = 0;
}  // namespace

void ResetLinkState(serial::Backend* backend) {
  Errors() = ErrorState{};
  Buffers() = PacketBuffers{};
  Notices() = Notifications{};
  Port() = PortState{};
  Memory() = MemoryAccess{};
  SelectSerial(backend);
  ++resets;
  serial::ClearStop();
}

std::uint64_t LinkResets() { return resets; }

}  // namespace tidewren::link
