/*
 * Builds the port state on first use; all callers share it.
 */
#include "link/connection.h"

namespace tidewren::link {

PortState& Port() {
  static PortState state;
  return state;
}

}  // namespace tidewren::link
