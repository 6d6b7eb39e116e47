/*
 * Replays link calls on a simulated line in virtual time and turns its clock and trace into a
 * Floor. Host events and bytes pass through a peer that drops RTS changes to a simulated device,
 * whose answers return the same way. The link is pointed at the line before the setup and reset
 * after the calls.
 */
#include "protocol_floor.h"

#include "link/protocol.h"
#include "link/link_reset.h"
#include "link/serial/simulated_backend.h"
#include "sim/device.h"
#include "sim/device_peer.h"
#include "sim/dive_log.h"

namespace tidewren::bench {

namespace {
// A line without modem lines: the device never sees RTS, as on a pseudo-terminal.
class NoRtsPeer final : public serial::LinePeer {
 public:
  explicit NoRtsPeer(sim::Device& device) : inner_(device) {}
  void HostOpened(std::int64_t at) override { inner_.HostOpened(at); }
  void HostClosed(std::int64_t at) override { inner_.HostClosed(at); }
  void HostByte(std::int64_t at, std::uint8_t b) override { inner_.HostByte(at, b); }
  void HostRts(std::int64_t, bool) override {}
  std::optional<std::int64_t> NextByteTime() override { return inner_.NextByteTime(); }
  std::uint8_t TakeByte() override { return inner_.TakeByte(); }
  bool Dsr(std::int64_t at) override { return inner_.Dsr(at); }

 private:
  sim::DevicePeer inner_;
};
}  // namespace

Floor ComputeFloor(std::int64_t latencyNs, std::size_t dives, const LinkCalls& setup,
                   const LinkCalls& calls) {
  sim::DeviceOptions options;
  options.latencyNs = latencyNs;
  sim::Device device(sim::Memory(), sim::GenerateDiveLog(1, dives), options);
  NoRtsPeer peer(device);
  serial::SimulatedBackend line;
  line.SetWriteBlocksForWireTime(false);
  line.AddPort("SIM", &peer);
  link::ResetLinkState(&line);
  const bool setUp = setup("SIM");
  // Clock, answer count and trace are all taken afresh here, so that nothing the setup did enters
  // the figures.
  const std::int64_t start = line.NowNs();
  const int answersBefore = device.AnswersStarted();
  line.ClearTrace();
  // A failed setup skips the calls and leaves ok false.
  const bool called = setUp && calls("SIM");

  Floor floor;
  floor.ok = called;
  floor.criticalPathNs = line.NowNs() - start;
  std::int64_t bytes = 0;
  for (const auto& e : line.Trace()) {
    // A negative pause counts as zero.
    if (e.op == serial::Op::kPause) floor.pausesNs += serial::Ms(std::max(e.pauseMs, 0));
    if (e.op == serial::Op::kWrite || e.op == serial::Op::kRead) bytes += std::ssize(e.bytes);
    if (e.op == serial::Op::kWrite && !e.bytes.empty()) ++floor.exchanges;  // the link writes a packet at once
  }
  // Two bytes written and one read give three byte times, even where they overlapped.
  floor.wireNs = bytes * protocol::kByteTimeNs;
  floor.answers = device.AnswersStarted() - answersBefore;
  // The line is a local, so the link must not keep it past the return.
  link::ResetLinkState();
  return floor;
}

}  // namespace tidewren::bench
