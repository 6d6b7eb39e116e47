/*
 * Keeps the one pointer to the serial service that the link's parts use, and resets their records
 * in place. A null pointer means none is chosen yet: Serial() fills in the operating system's
 * service on demand, so a reset without a backend takes effect at the next call.
 */
#include "link/link_state.h"

#include "link/error_state.h"
#include "link/memory.h"
#include "link/notify.h"
#include "link/packets.h"
#include "link/port.h"
#include "link/serial/stop_request.h"
#include "link/trace.h"

namespace tidewren::link {

namespace {
serial::Backend* backendInForce = nullptr;
std::uint64_t resets = 0;
}  // namespace

serial::Backend& Serial() {
  if (backendInForce == nullptr) backendInForce = &serial::OperatingSystemBackend();
  return *backendInForce;
}

void Pause(std::int32_t milliseconds) {
  trace::Pause(milliseconds);
  Serial().Pause(milliseconds);
}

void ResetLinkState(serial::Backend* backend) {
  Errors() = ErrorState{};
  Buffers() = PacketBuffers{};
  Notices() = Notifications{};
  Port() = PortState{};
  Memory() = MemoryAccess{};
  backendInForce = backend;
  ++resets;
  serial::ClearStop();
}

std::uint64_t LinkResets() { return resets; }

}  // namespace tidewren::link
