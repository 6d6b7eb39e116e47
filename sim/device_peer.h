// Puts the emulated device at the far end of a simulated serial line.
#pragma once

#include "link/serial/line_peer.h"
#include "sim/device.h"

namespace tidewren::sim {

// Passes each call straight to the Device, which holds all the state, so two adapters on one
// Device would share its bytes.
class DevicePeer final : public serial::LinePeer {
 public:
  explicit DevicePeer(Device& device) : device_(device) {}

  void HostOpened(std::int64_t atNs) override { device_.HostOpened(atNs); }
  void HostClosed(std::int64_t atNs) override { device_.HostClosed(atNs); }
  void HostByte(std::int64_t atNs, std::uint8_t value) override { device_.HostByte(atNs, value); }
  void HostRts(std::int64_t atNs, bool raised) override { device_.HostRts(atNs, raised); }
  std::optional<std::int64_t> NextByteTime() override { return device_.NextByteTime(); }
  // A 0 may be a real byte or mean that nothing is scheduled; only NextByteTime tells them apart.
  std::uint8_t TakeByte() override;
  bool Dsr(std::int64_t atNs) override { return device_.Dsr(atNs); }

 private:
  // Not owned: the Device must outlive this object.
  Device& device_;
};

}  // namespace tidewren::sim
