// The far end of a simulated serial line played from a capture (capture.h):
// each packet the host sends must be the next one the capture recorded, and
// the host's turns of the line and its pauses must come in the recorded
// order with the recorded lengths; what came back to a packet is played at
// its recorded time after that packet, in the line's virtual time.
//
// A whole answer's last byte arrives as long after the host's packet as the
// trace recorded it (its earlier bytes one byte time apart before it, and
// never before the packet or the previous answer has left). A short reply
// was recorded when the host gave up, not when its bytes came: they follow
// the packet at once, and the rest never comes.
//
// The first difference from the capture is kept, naming the capture's line
// with both versions, and from then on the far end is silent, as a device
// that got a command it did not expect.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "tests/golden/capture.h"
#include "link/serial/line_peer.h"

namespace tidewren::testing {

class ReplayPeer final : public serial::LinePeer {
 public:
  explicit ReplayPeer(Capture capture) : capture_(std::move(capture)) {}

  void HostClosed(std::int64_t atNs) override;
  void HostByte(std::int64_t atNs, std::uint8_t value) override;
  void HostRts(std::int64_t atNs, bool raised) override;
  void HostPaused(std::int64_t atNs, std::int32_t milliseconds) override;
  std::optional<std::int64_t> NextByteTime() override;
  std::uint8_t TakeByte() override;
  // The cable keeps DSR high: nothing the capture plays is discarded.
  bool Dsr(std::int64_t /*atNs*/) override { return true; }

  // After the job: the first difference between the host and the capture,
  // a recorded host action the host never came to included; empty when the
  // host did exactly what the capture recorded.
  std::string Difference();

 private:
  struct TimedByte {
    std::int64_t atNs;
    std::uint8_t value;
  };

  // The packet under way ends with the host's next action of another kind.
  void EndPacket();
  // The capture's next host action, or none (with the difference noted) when
  // the host has gone past the capture's end.
  const HostAction* Expected(const std::string& hostDid);
  void Differs(const HostAction& expected, const std::string& hostDid);
  void Play(const HostAction& packet, std::int64_t sentNs);

  Capture capture_;
  std::size_t next_ = 0;               // the capture's next host action
  std::vector<std::uint8_t> sending_;  // the host's packet under way
  std::int64_t sentNs_ = 0;            // when its last byte arrived
  std::deque<TimedByte> answer_;       // scheduled, in time order
  std::int64_t lineFreeNs_ = 0;        // when the last scheduled byte has arrived
  std::string difference_;
};

}  // namespace tidewren::testing
