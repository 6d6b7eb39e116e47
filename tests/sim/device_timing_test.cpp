// When the device's bytes arrive: wire time, latency, RTS and the echoing cable.
#include <gtest/gtest.h>

#include "device_driver.h"

namespace tidewren::sim {
namespace {

using testing::Bytes;
using testing::Drain;
using testing::kProbe;
using testing::Send;
using testing::WithChecksum;

// Works out in nanoseconds when each byte should arrive and holds the device's schedule against
// it. WithLatency builds the device, Send returns the moment the command's last byte is in, and
// Drain takes all that is scheduled. An answer starts one latency after the later of two moments,
// the command's end and RTS going low, and it also waits until an earlier answer has left the
// line.
constexpr std::int64_t kStart = Milliseconds(1000);

Device WithLatency(std::int64_t latencyNs, bool echo = false) {
  DeviceOptions options;
  options.latencyNs = latencyNs;
  options.echoCable = echo;
  return Device(Memory(), {}, options);
}

class DeviceLatency : public ::testing::TestWithParam<std::int64_t> {};

TEST_P(DeviceLatency, AnswerBytesFollowTheCommandAfterTheLatencyAtWireSpeed) {
  Device device = WithLatency(GetParam());
  const std::int64_t end = Send(device, kStart, WithChecksum({0x05, 0x00, 0x00, 32}));
  const auto answer = Drain(device);
  ASSERT_EQ(answer.size(), 37u);
  for (std::size_t i = 0; i < answer.size(); ++i) {
    // A byte's time is that of its end, so the first comes one byte time after the latency and the
    // 37th after 37.
    EXPECT_EQ(answer[i].atNs, end + GetParam() + static_cast<std::int64_t>(i + 1) * kByteTimeNs) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Latencies, DeviceLatency,
                         ::testing::Values(0, Milliseconds(5), Milliseconds(40)));

TEST(DeviceTiming, TheAnswerWaitsForRtsToGoLow) {
  Device device = WithLatency(Milliseconds(5));
  device.HostRts(kStart, true);
  const std::int64_t end = Send(device, kStart, WithChecksum(kProbe));
  EXPECT_FALSE(device.NextByteTime().has_value()) << "no answer time is certain while RTS is high";
  const std::int64_t lowered = end + Milliseconds(60);
  device.HostRts(lowered, false);
  const auto answer = Drain(device);
  ASSERT_EQ(answer.size(), 6u);
  // The latency counts from the lowering of RTS, 60 ms after the command, not from the command's
  // end.
  EXPECT_EQ(answer.front().atNs, lowered + Milliseconds(5) + kByteTimeNs);
  EXPECT_EQ(answer.back().atNs, lowered + Milliseconds(5) + 6 * kByteTimeNs);
}

TEST(DeviceTiming, RtsLoweredBeforeTheCommandEndsCountsFromTheCommandsEnd) {
  Device device = WithLatency(Milliseconds(5));
  device.HostRts(kStart, true);
  // The probe has five bytes with its checksum, so RTS falls as the first arrives and the command
  // ends four byte times later.
  device.HostRts(kStart + kByteTimeNs, false);
  const std::int64_t end = Send(device, kStart, WithChecksum(kProbe));
  const auto answer = Drain(device);
  ASSERT_FALSE(answer.empty());
  EXPECT_EQ(answer.front().atNs, end + Milliseconds(5) + kByteTimeNs);
}

TEST(DeviceTiming, ASecondAnswerStartsOnlyWhenTheFirstHasLeft) {
  Device device = WithLatency(0);
  const std::int64_t first = Send(device, kStart, WithChecksum({0x05, 0x00, 0x00, 32}));
  // This probe is complete five byte times into the 37-byte answer, so with no latency its own
  // answer would overlap unless it was queued.
  Send(device, first, WithChecksum(kProbe));
  const auto answers = Drain(device);
  ASSERT_EQ(answers.size(), 37u + 6u);
  EXPECT_EQ(answers[36].atNs, first + 37 * kByteTimeNs);
  EXPECT_EQ(answers[37].atNs, answers[36].atNs + kByteTimeNs) << "straight after, without overlap";
  EXPECT_EQ(answers[37].value, 0x05);
}

TEST(DeviceTiming, ClosingThePortDropsWhatWasNotSent) {
  Device device = WithLatency(Milliseconds(5));
  const std::int64_t end = Send(device, kStart, WithChecksum(kProbe));
  // The port closes just as the command is complete, while the answer still waits out its 5 ms.
  device.HostClosed(end);
  EXPECT_FALSE(device.NextByteTime().has_value());
}

TEST(EchoCable, EchoesHostBytesWhileRtsIsHighWithDsrLow) {
  Device device = WithLatency(Milliseconds(5), /*echo=*/true);
  const Bytes probe = WithChecksum(kProbe);
  device.HostRts(kStart, true);
  const std::int64_t end = Send(device, kStart, probe);
  const std::int64_t lowered = end + Milliseconds(60);
  device.HostRts(lowered, false);

  const auto line = Drain(device);
  ASSERT_EQ(line.size(), probe.size() + 6);
  for (std::size_t i = 0; i < probe.size(); ++i) {
    EXPECT_EQ(line[i].value, probe[i]);
    EXPECT_EQ(line[i].atNs, kStart + static_cast<std::int64_t>(i + 1) * kByteTimeNs);
    // Asked after the line is drained, so Dsr has to answer for moments already past.
    EXPECT_FALSE(device.Dsr(line[i].atNs)) << "DSR is low while the echo arrives";
  }
  for (std::size_t i = probe.size(); i < line.size(); ++i) {
    EXPECT_TRUE(device.Dsr(line[i].atNs)) << "DSR is high while the answer arrives";
  }
  // Before the first host byte there is no echo yet, so DSR is still high.
  EXPECT_TRUE(device.Dsr(kStart - 1));
}

TEST(EchoCable, WithoutItThereIsNoEchoAndDsrStaysHigh) {
  Device device = WithLatency(Milliseconds(5));
  device.HostRts(kStart, true);
  const std::int64_t end = Send(device, kStart, WithChecksum(kProbe));
  EXPECT_TRUE(device.Dsr(end));
  device.HostRts(end + Milliseconds(60), false);
  EXPECT_EQ(Drain(device).size(), 6u);
}

}  // namespace
}  // namespace tidewren::sim
