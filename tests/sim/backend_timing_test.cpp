// The emulator behind the simulated serial service: the virtual times at
// which answers reach the host, and the echoing cable filtered by DSR.
#include <gtest/gtest.h>

#include "link/serial/simulated_backend.h"
#include "sim/device.h"
#include "sim/device_peer.h"

namespace tidewren::sim {
namespace {

using serial::Handle;
using serial::LineSettings;
using serial::Op;
using serial::SimulatedBackend;
using serial::Timeouts;
using Bytes = std::vector<std::uint8_t>;

constexpr Timeouts kFirstByte{serial::kMaxTimeout, serial::kMaxTimeout, 2000, 0, 0};
constexpr Timeouts kReply{0, 80, 900, 0, 0};
constexpr std::int32_t kPauseMs = 60;  // after each packet at the default delay

Bytes WithChecksum(Bytes bytes) {
  std::uint8_t x = 0;
  for (std::uint8_t b : bytes) x ^= b;
  bytes.push_back(x);
  return bytes;
}

// A host on the simulated service that talks as the link does: RTS up with
// DSR sensitivity to send, pause, RTS down, then a first-byte read and a
// read of the rest.
class Host {
 public:
  Host(Device& device, bool useRts) : peer_(device), useRts_(useRts) {
    backend_.AddPort("SIM1", &peer_);
    port_ = backend_.Open("SIM1");
    settings_ = SimulatedBackend::DefaultSettings();
    settings_.fRtsControl = serial::kRtsDisable;
    backend_.SetSettings(port_, settings_);
  }

  void Send(const Bytes& packet) {
    if (useRts_) SetDirection(true);
    std::uint32_t written = 0;
    backend_.Write(port_, packet.data(), static_cast<std::uint32_t>(packet.size()), written);
    backend_.Pause(kPauseMs);
    if (useRts_) SetDirection(false);
    sentAtNs_ = backend_.NowNs();
  }

  // Returns the bytes of a reply of `length` bytes as the two reads got them.
  Bytes Receive(std::uint32_t length) {
    Bytes reply(length);
    std::uint32_t got = 0;
    backend_.SetTimeouts(port_, kFirstByte);
    backend_.Read(port_, reply.data(), length, got);
    firstReadEndNs_ = backend_.NowNs();
    firstReadGot_ = got;
    backend_.SetTimeouts(port_, kReply);
    std::uint32_t more = 0;
    if (got > 0 && got < length) backend_.Read(port_, reply.data() + got, length - got, more);
    reply.resize(got + more);
    return reply;
  }

  SimulatedBackend& backend() { return backend_; }
  std::int64_t SentAtNs() const { return sentAtNs_; }
  std::int64_t FirstReadEndNs() const { return firstReadEndNs_; }
  std::uint32_t FirstReadGot() const { return firstReadGot_; }

 private:
  void SetDirection(bool transmit) {
    settings_.fRtsControl = transmit ? serial::kRtsEnable : serial::kRtsDisable;
    settings_.fDsrSensitivity = transmit;
    backend_.SetSettings(port_, settings_);
  }

  SimulatedBackend backend_;
  DevicePeer peer_;
  bool useRts_;
  Handle port_ = serial::kNoPort;
  LineSettings settings_;
  std::int64_t sentAtNs_ = 0;
  std::int64_t firstReadEndNs_ = 0;
  std::uint32_t firstReadGot_ = 0;
};

struct TimingCase {
  std::uint8_t count;
  std::int64_t latencyMs;
  bool split;
};

class BackendTiming : public ::testing::TestWithParam<TimingCase> {};

// The command leaves at wire speed, the pause runs, RTS goes down; the reply
// starts after the latency and each byte takes its wire time (plus the gap
// once, when split).
TEST_P(BackendTiming, ReadOfNBytesArrivesAtItsWireTimes) {
  const TimingCase c = GetParam();
  DeviceOptions options;
  options.latencyNs = Milliseconds(c.latencyMs);
  options.faults.split = c.split;
  options.faults.splitGapNs = Milliseconds(250);
  Device device(Memory::Generated(8), {}, options);
  Host host(device, /*useRts=*/true);

  const std::int64_t writeStart = host.backend().NowNs();
  host.Send(WithChecksum({0x05, 0x01, 0x00, c.count}));
  const std::int64_t rtsDown = writeStart + 5 * protocol::kByteTimeNs + Milliseconds(kPauseMs);
  ASSERT_EQ(host.SentAtNs(), rtsDown);

  const std::uint32_t length = c.count + 5u;
  const Bytes reply = host.Receive(length);
  const std::int64_t firstByte = rtsDown + Milliseconds(c.latencyMs) + protocol::kByteTimeNs;
  EXPECT_EQ(host.FirstReadEndNs(), firstByte);
  EXPECT_EQ(host.FirstReadGot(), 1u);
  const std::int64_t gap = c.split ? Milliseconds(250) : 0;
  EXPECT_EQ(host.backend().NowNs(), firstByte + (length - 1) * protocol::kByteTimeNs + gap);

  Bytes expected{0x05, 0x01, 0x00, c.count};
  for (std::uint32_t i = 0; i < c.count; ++i) expected.push_back(device.memory().At(0x100 + i));
  EXPECT_EQ(reply, WithChecksum(expected));
}

INSTANTIATE_TEST_SUITE_P(Reads, BackendTiming,
                         ::testing::Values(TimingCase{1, 0, false}, TimingCase{1, 5, false},
                                           TimingCase{32, 5, false}, TimingCase{32, 40, false},
                                           TimingCase{1, 5, true}, TimingCase{32, 5, true}),
                         [](const auto& info) {
                           const TimingCase& c = info.param;
                           return "Read" + std::to_string(c.count) + "Latency" + std::to_string(c.latencyMs) +
                                  (c.split ? "Split" : "");
                         });

TEST(BackendTiming, WithoutRtsTheLatencyCountsFromTheCommandsEnd) {
  Device device;  // the default latency, 5 ms
  Host host(device, /*useRts=*/false);
  const std::int64_t start = host.backend().NowNs();
  host.Send(WithChecksum({0x05, 0x00, 0x24, 0x01}));
  // The whole reply came during the pause: 5 ms after the command, 6 bytes.
  ASSERT_GT(Milliseconds(kPauseMs), Milliseconds(5) + 6 * protocol::kByteTimeNs);
  EXPECT_EQ(host.Receive(6), (Bytes{0x05, 0x00, 0x24, 0x01, 0x0D, 0x2D}));
  EXPECT_EQ(host.FirstReadGot(), 6u) << "all of it was waiting";
  EXPECT_EQ(host.FirstReadEndNs(), start + 5 * protocol::kByteTimeNs + Milliseconds(kPauseMs));
}

class EchoCableTest : public ::testing::TestWithParam<bool> {};

// With DSR sensitivity on while sending, the echo is discarded and the reply
// reads clean; with it off (the control) the echo lands ahead of the reply.
TEST_P(EchoCableTest, TheEchoNeverReachesAReplyWhenDsrSensitivityIsOn) {
  const bool dsrSensitive = GetParam();
  Device device;
  device.SetEchoCable(true);
  SimulatedBackend backend;
  DevicePeer peer(device);
  backend.AddPort("SIM1", &peer);
  const Handle port = backend.Open("SIM1");
  LineSettings s = SimulatedBackend::DefaultSettings();
  s.fRtsControl = serial::kRtsDisable;
  backend.SetSettings(port, s);

  const Bytes probe = WithChecksum({0x05, 0x00, 0x24, 0x01});
  s.fRtsControl = serial::kRtsEnable;
  s.fDsrSensitivity = dsrSensitive;
  backend.SetSettings(port, s);
  std::uint32_t written = 0;
  backend.Write(port, probe.data(), static_cast<std::uint32_t>(probe.size()), written);
  backend.Pause(kPauseMs);
  s.fRtsControl = serial::kRtsDisable;
  s.fDsrSensitivity = false;
  backend.SetSettings(port, s);

  backend.SetTimeouts(port, kReply);
  Bytes got(6);
  std::uint32_t n = 0;
  backend.Read(port, got.data(), 6, n);
  got.resize(n);
  const Bytes reply{0x05, 0x00, 0x24, 0x01, 0x0D, 0x2D};
  if (dsrSensitive) {
    EXPECT_EQ(got, reply);
    EXPECT_EQ(backend.DiscardedByDsr(), probe.size());
    EXPECT_EQ(backend.PendingInput("SIM1"), 0u);
  } else {
    Bytes echoFirst = probe;
    echoFirst.push_back(reply.front());
    EXPECT_EQ(got, echoFirst) << "the echo comes first";
    EXPECT_EQ(backend.DiscardedByDsr(), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Dsr, EchoCableTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Sensitive" : "Insensitive"; });

}  // namespace
}  // namespace tidewren::sim
