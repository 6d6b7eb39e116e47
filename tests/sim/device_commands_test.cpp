// The device's answer to each command, byte for byte, and the commands it ignores.
#include <gtest/gtest.h>

#include <cctype>

#include "device_driver.h"

namespace tidewren::sim {
namespace {

using testing::Bytes;
using testing::Exchange;
using testing::kProbe;
using testing::WithChecksum;

// Memory whose every byte tells its own address: low byte + 3 * high byte.
Memory PatternMemory() {
  Memory memory;
  for (std::uint32_t a = 0; a < Memory::kSize; ++a) {
    // The cast keeps the low 8 bits: 0x1234 holds 0x34 + 3 * 0x12 = 0x6A. The counter is wider
    // than an address so that it can pass 0xFFFF and end the loop.
    memory.Set(static_cast<std::uint16_t>(a), static_cast<std::uint8_t>(a + 3 * (a >> 8)));
  }
  memory.Set(kModelAddress, kModelGekko);
  return memory;
}

TEST(DeviceCommands, ProbeIsAnsweredWithTheModelCode) {
  Device device;
  std::int64_t clock = 0;
  // Exchange adds the command's checksum itself. The reply's last byte is the XOR of those before
  // it: 05, 00, 24 and 01 give 20, and 0D makes it 2D.
  EXPECT_EQ(Exchange(device, clock, kProbe), (Bytes{0x05, 0x00, 0x24, 0x01, 0x0D, 0x2D}));
  device.memory().Set(kModelAddress, kModelVyper);
  EXPECT_EQ(Exchange(device, clock, kProbe), (Bytes{0x05, 0x00, 0x24, 0x01, 0x0A, 0x2A}));
}

struct ReadCase {
  std::uint16_t address;
  std::uint8_t count;
};

class DeviceRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(DeviceRead, RepeatsTheHeaderThenDataThenChecksum) {
  const ReadCase c = GetParam();
  Device device(PatternMemory());
  std::int64_t clock = 0;
  const Bytes command{0x05, static_cast<std::uint8_t>(c.address >> 8),
                      static_cast<std::uint8_t>(c.address & 0xFF), c.count};
  Bytes expected = command;
  for (std::uint32_t i = 0; i < c.count; ++i) {
    // The cast wraps the address as the device is expected to: a read of 32 bytes at 0xFFF0 takes
    // 16 up to 0xFFFF and goes on with 16 from 0x0000.
    const auto a = static_cast<std::uint16_t>(c.address + i);
    expected.push_back(a == kModelAddress ? kModelGekko : static_cast<std::uint8_t>(a + 3 * (a >> 8)));
  }
  EXPECT_EQ(Exchange(device, clock, command), WithChecksum(expected));
}

// The read at 0x0020 spans the model code at 0x24, the one byte outside the pattern. The last two
// cases reach the top of memory, one running past it and one stopping exactly there.
INSTANTIATE_TEST_SUITE_P(Addresses, DeviceRead,
                         ::testing::Values(ReadCase{0x0000, 32}, ReadCase{0x0020, 8},
                                           ReadCase{0x1234, 2}, ReadCase{0xFFF0, 32},
                                           ReadCase{0xFFFF, 1}),
                         [](const auto& info) {
                           return "At" + std::to_string(info.param.address) + "Count" +
                                  std::to_string(info.param.count);
                         });

TEST(DeviceCommands, WriteEnableIsAnsweredAndTheWriteStored) {
  Device device;
  std::int64_t clock = 0;
  EXPECT_EQ(Exchange(device, clock, {0x07, 0xA5}), (Bytes{0x07, 0xA5, 0xA2}));
  // A write's reply repeats the four header bytes without the data, so its checksum covers the
  // header alone: 06, 00, 24 and 01 give 23.
  EXPECT_EQ(Exchange(device, clock, {0x06, 0x00, 0x24, 0x01, 0x0A}),
            (Bytes{0x06, 0x00, 0x24, 0x01, 0x23}));
  EXPECT_EQ(device.memory().At(0x24), 0x0A);
  EXPECT_EQ(Exchange(device, clock, kProbe), (Bytes{0x05, 0x00, 0x24, 0x01, 0x0A, 0x2A}));
}

TEST(DeviceCommands, AWriteOf32BytesRunsOnPastTheLastAddress) {
  Device device(PatternMemory());
  std::int64_t clock = 0;
  Bytes write{0x06, 0xFF, 0xF0, 32};
  // The values run from C0 to DF, so each stored byte shows its place in the write: the first 16
  // end with CF at 0xFFFF, and the 17th, D0, lands at 0x0000.
  for (int i = 0; i < 32; ++i) write.push_back(static_cast<std::uint8_t>(0xC0 + i));
  Exchange(device, clock, {0x07, 0xA5});
  EXPECT_EQ(Exchange(device, clock, write), WithChecksum({0x06, 0xFF, 0xF0, 32}));
  EXPECT_EQ(device.memory().At(0xFFF0), 0xC0);
  EXPECT_EQ(device.memory().At(0xFFFF), 0xCF);
  EXPECT_EQ(device.memory().At(0x0000), 0xD0);
  EXPECT_EQ(device.memory().At(0x000F), 0xDF);
  EXPECT_EQ(device.memory().At(0x0010), 0x10) << "the byte after the write is untouched";
}

TEST(DeviceCommands, AWriteNeedsItsOwnEnable) {
  Device device;
  std::int64_t clock = 0;
  const Bytes write{0x06, 0x00, 0x24, 0x01, 0x0A};
  EXPECT_TRUE(Exchange(device, clock, write).empty()) << "never enabled";
  EXPECT_EQ(device.memory().At(0x24), kModelGekko);

  Exchange(device, clock, {0x07, 0xA5});
  Exchange(device, clock, kProbe);  // a read in between keeps the write armed
  EXPECT_FALSE(Exchange(device, clock, write).empty());
  EXPECT_EQ(device.memory().At(0x24), 0x0A);

  // The value differs from the 0x0A already stored, so a write wrongly taken would show in memory
  // as well as in the answer.
  EXPECT_TRUE(Exchange(device, clock, {0x06, 0x00, 0x24, 0x01, 0x0D}).empty()) << "the write disarmed";
  EXPECT_EQ(device.memory().At(0x24), 0x0A);
}

TEST(DeviceCommands, ReopeningThePortDisarmsAWrite) {
  Device device;
  std::int64_t clock = 0;
  Exchange(device, clock, {0x07, 0xA5});
  // Both calls get the same clock value, so no time passes and the write cannot have been disarmed
  // by a mere pause.
  device.HostClosed(clock);
  device.HostOpened(clock);
  EXPECT_TRUE(Exchange(device, clock, {0x06, 0x00, 0x24, 0x01, 0x0A}).empty());
  EXPECT_EQ(device.memory().At(0x24), kModelGekko);
}

struct IgnoredCase {
  const char* what;
  Bytes bytes;  // sent as they are, checksum included
};

// The data really is 33 bytes long and the checksum is right, which leaves the count as the only
// reason to ignore it. The resize keeps the four header bytes and fills the rest with 0x0A.
Bytes WriteOf33Bytes() {
  Bytes write{0x06, 0x00, 0x24, 33};
  write.resize(4 + 33, 0x0A);
  return WithChecksum(write);
}

class DeviceIgnores : public ::testing::TestWithParam<IgnoredCase> {};

// Each is left unanswered, changes nothing, and a probe after a pause is answered.
TEST_P(DeviceIgnores, AndAnswersTheNextCommandAfterAPause) {
  Device device;
  std::int64_t clock = 0;
  Exchange(device, clock, {0x07, 0xA5});  // armed, so a write taken by mistake would show
  // Sent raw, because Exchange would add a checksum of its own and spoil the cases that bring a
  // wrong one or stop short.
  testing::Send(device, clock, GetParam().bytes);
  EXPECT_TRUE(testing::Drain(device).empty()) << GetParam().what;
  EXPECT_EQ(device.memory().At(0x24), kModelGekko);
  // Longer than the silence after which a partial command is dropped. Without it, the cut-off 05
  // 00 24 would take the probe's first bytes as its own continuation.
  clock += Milliseconds(700);
  EXPECT_EQ(Exchange(device, clock, kProbe), (Bytes{0x05, 0x00, 0x24, 0x01, 0x0D, 0x2D}));
}

INSTANTIATE_TEST_SUITE_P(
    Commands, DeviceIgnores,
    ::testing::Values(
        IgnoredCase{"read with a bad checksum", {0x05, 0x00, 0x24, 0x01, 0x21}},
        IgnoredCase{"read of 0 bytes", WithChecksum({0x05, 0x00, 0x24, 0x00})},
        IgnoredCase{"read of 33 bytes", WithChecksum({0x05, 0x00, 0x24, 33})},
        IgnoredCase{"write-enable with another key", WithChecksum({0x07, 0xA4})},
        IgnoredCase{"write with a bad checksum", {0x06, 0x00, 0x24, 0x01, 0x0A, 0x28}},
        IgnoredCase{"write of 0 bytes", WithChecksum({0x06, 0x00, 0x24, 0x00, 0x0A})},
        IgnoredCase{"write of 33 bytes", WriteOf33Bytes()},
        IgnoredCase{"first dive with another key", WithChecksum({0x08, 0x5A})},
        IgnoredCase{"unknown command byte", WithChecksum({0x04, 0x00, 0x24, 0x01})},
        IgnoredCase{"command cut off", {0x05, 0x00, 0x24}}),
    [](const auto& info) {
      std::string name;
      // Test names may not hold spaces or hyphens, so only letters and digits are kept: "read of 0
      // bytes" becomes readof0bytes. The cast is needed because isalnum is undefined for negative
      // char values.
      for (const char* c = info.param.what; *c != '\0'; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
      }
      return name;
    });

TEST(DeviceCommands, ACommandWhoseBytesStopIsDroppedAfterTheGap) {
  Device device;
  // 05 00 24, then silence for 600 ms, then a whole probe: only the probe counts.
  const std::int64_t end = testing::Send(device, 0, {0x05, 0x00, 0x24});
  // The silence is counted from the time Send returned for the partial command. Together with the
  // next test this puts the device's limit between 450 and 600 ms.
  testing::Send(device, end + Milliseconds(600), WithChecksum(kProbe));
  EXPECT_EQ(testing::Values(testing::Drain(device)), (Bytes{0x05, 0x00, 0x24, 0x01, 0x0D, 0x2D}));
}

TEST(DeviceCommands, ASlowCommandWithinTheGapIsStillAnswered) {
  Device device;
  std::int64_t at = 0;
  // The limit holds between one byte and the next, not for the whole command: five bytes 450 ms
  // apart take 2250 ms to arrive and still make one probe.
  for (std::uint8_t b : WithChecksum(kProbe)) device.HostByte(at += Milliseconds(450), b);
  EXPECT_EQ(testing::Values(testing::Drain(device)), (Bytes{0x05, 0x00, 0x24, 0x01, 0x0D, 0x2D}));
}

}  // namespace
}  // namespace tidewren::sim
