/*
 * Records a pause's requested length before sleeping, since a stop request can cut the sleep short
 * on POSIX.
 */
#include "link/pauses.h"

#include "link/serial_service.h"
#include "link/trace.h"

namespace tidewren::link {

void Pause(std::int32_t milliseconds) {
  trace::Pause(milliseconds);
  Serial().Pause(milliseconds);
}

}  // namespace tidewren::link
