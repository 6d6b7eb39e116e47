// What sits at the far end of a simulated serial line (the emulated interface
// cable with its dive computer). Times are virtual, in nanoseconds.
#pragma once

#include <cstdint>
#include <optional>

namespace tidewren::serial {

class LinePeer {
 public:
  virtual ~LinePeer() = default;

  // The host opened or closed the port.
  virtual void HostOpened(std::int64_t /*atNs*/) {}
  virtual void HostClosed(std::int64_t /*atNs*/) {}
  // A byte from the host has fully arrived at the device at atNs. Bytes come
  // in wire order; atNs never decreases.
  virtual void HostByte(std::int64_t atNs, std::uint8_t value) = 0;
  // The host raised or lowered RTS at atNs.
  virtual void HostRts(std::int64_t atNs, bool raised) = 0;
  // The host began a pause of `milliseconds` at atNs (a pause is no event on
  // the line; a peer that checks the host's order of work may want it).
  virtual void HostPaused(std::int64_t /*atNs*/, std::int32_t /*milliseconds*/) {}
  // The time at which the device's next byte has fully arrived at the host,
  // when the device has one scheduled; only once that time is known for sure.
  virtual std::optional<std::int64_t> NextByteTime() = 0;
  // Takes the byte whose time NextByteTime() gave.
  virtual std::uint8_t TakeByte() = 0;
  // The DSR level that the cable drives at atNs.
  virtual bool Dsr(std::int64_t atNs) = 0;
};

}  // namespace tidewren::serial
