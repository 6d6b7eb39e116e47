// Garbage on the line: the device never crashes, keeps its bytes in time
// order, and answers a proper probe once the line has been quiet.
#include <gtest/gtest.h>

#include "device_driver.h"
#include "sim/prng.h"

namespace tidewren::sim {
namespace {

using testing::Bytes;

// Throws seeded random input at the device and at the dive log parser. Half the bytes for the
// device are drawn from values that commands use, so that random lines get past the first byte
// more often than pure noise would. Each round ends with a probe after a quiet spell, which must
// be answered whatever came before. The seeds are fixed, so a failing round can be repeated.
std::uint8_t LikelyCommandByte(Prng& prng) {
  static constexpr std::uint8_t kBytes[] = {0x05, 0x06, 0x07, 0x08, 0x09, 0xA5, 0x00, 0x20, 0x24, 0xFF};
  return prng.Below(2) == 0 ? kBytes[prng.Below(sizeof kBytes)] : prng.Byte();
}

TEST(DeviceRobustness, RandomBytesThenAProbe) {
  Prng prng(2024);
  for (int round = 0; round < 300; ++round) {
    DeviceOptions options;
    options.faults.split = prng.Below(2) == 0;
    options.faults.strayBytes = static_cast<int>(prng.Below(3));
    options.faults.oversizeDive = static_cast<int>(prng.Below(3));
    options.echoCable = prng.Below(2) == 0;
    Device device(Memory::Generated(round), GenerateDiveLog(round, prng.Below(4)), options);
    std::int64_t at = 0;
    for (std::uint32_t i = prng.Below(120); i > 0; --i) {
      if (prng.Below(8) == 0) device.HostRts(at, prng.Below(2) == 0);
      at += kByteTimeNs * (1 + prng.Below(3)) + (prng.Below(10) == 0 ? Milliseconds(prng.Below(800)) : 0);
      device.HostByte(at, LikelyCommandByte(prng));
    }
    // The device holds its answers back while RTS is high, so without this the drain could miss
    // some and the probe go unanswered.
    device.HostRts(at, false);
    std::int64_t last = INT64_MIN;
    for (const TimedByte& b : testing::Drain(device)) {
      EXPECT_GE(b.atNs, last) << "round " << round;
      last = b.atNs;
    }
    std::int64_t clock = at + Milliseconds(600);
    const Bytes reply = testing::Exchange(device, clock, testing::kProbe);
    // Up to two stray bytes may follow the reply, so the length is a minimum and the first six
    // bytes are compared.
    ASSERT_GE(reply.size(), 6u) << "round " << round;
    EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 6), (Bytes{0x05, 0x00, 0x24, 0x01, 0x0D, 0x2D}))
        << "round " << round;
  }
}

TEST(DiveLogFileRobustness, RandomTextIsParsedOrRefusedWithoutHarm) {
  Prng prng(7);
  const std::string alphabet = "dive header profile trailer earlier 0123456789ABCDEFx#\n \t";
  for (int round = 0; round < 500; ++round) {
    std::string text;
    for (std::uint32_t i = prng.Below(300); i > 0; --i) text += alphabet[prng.Below(alphabet.size())];
    DiveLog log;
    std::string error;
    // Either outcome is fine, but accepted text must yield dives that CheckDive passes, and
    // refused text must leave a message.
    if (ParseDiveLog(text, log, error)) {
      for (const Dive& dive : log) EXPECT_EQ(CheckDive(dive), "");
    } else {
      EXPECT_FALSE(error.empty());
    }
  }
}

}  // namespace
}  // namespace tidewren::sim
