/*
 * Supplies the line with the value of the next device byte, or 0 when none is scheduled.
 */
#include "sim/device_peer.h"

namespace tidewren::sim {

std::uint8_t DevicePeer::TakeByte() {
  const auto byte = device_.TakeByte();
  return byte ? byte->value : 0;
}

}  // namespace tidewren::sim
