// Each fault of the device doing what it says, and nothing to the answers it spares.
#include <gtest/gtest.h>

#include "device_driver.h"
#include "host_decoder.h"
#include "sim/checksum.h"

namespace tidewren::sim {
namespace {

using testing::Bytes;
using testing::Drain;
using testing::Exchange;
using testing::kProbe;
using testing::Send;
using testing::WithChecksum;

// Switches on one fault at a time and checks both its effect and what it leaves alone. WithFaults
// builds the device and Exchange plays commands against it in virtual time, so the probes, answers
// or dives that went before decide when a numbered fault strikes. The replies below are those of a
// healthy device, and the tests compare with them whole or derive the damaged form from them. A
// write needs an enable first, which is why kEnable goes ahead of kWrite.
const Bytes kProbeReply{0x05, 0x00, 0x24, 0x01, 0x0D, 0x2D};
const Bytes kEnable{0x07, 0xA5};
const Bytes kEnableReply{0x07, 0xA5, 0xA2};
const Bytes kWrite{0x06, 0x00, 0x24, 0x01, 0x0A};
// The reply repeats the command without its data, so 0x0A has no part in the checksum: 0x06 ^ 0x00
// ^ 0x24 ^ 0x01 = 0x23.
const Bytes kWriteReply{0x06, 0x00, 0x24, 0x01, 0x23};

Device WithFaults(const Faults& faults, DiveLog dives = {}) {
  DeviceOptions options;
  options.faults = faults;
  return Device(Memory(), std::move(dives), options);
}

TEST(DeviceFaults, SilentAnswersNothingAndStoresNothing) {
  Device device = WithFaults({.silent = true}, GenerateDiveLog(1, 1));
  std::int64_t clock = 0;
  // The enable precedes the write, so the silence alone explains the unchanged model below.
  for (const Bytes& command : {kProbe, kEnable, kWrite, Bytes{0x08, 0xA5}}) {
    EXPECT_TRUE(Exchange(device, clock, command).empty());
  }
  EXPECT_EQ(device.memory().Model(), kModelGekko);
  device.faults().silent = false;
  EXPECT_EQ(Exchange(device, clock, kProbe), kProbeReply) << "switched off, it answers again";
}

TEST(DeviceFaults, SilentAfterNAnswersThatManyCommandsThenNothingForGood) {
  Device device = WithFaults({.silentAfter = 2}, GenerateDiveLog(1, 1));
  std::int64_t clock = 0;
  // Exchange appends 0x21, which lands where the count belongs, so the read still lacks its
  // checksum. Neither of the two answers is spent on it, and after the 600 ms pause the next probe
  // is read afresh.
  EXPECT_TRUE(Exchange(device, clock, {0x05, 0x00, 0x24}).empty()) << "an unfinished command is no answer";
  EXPECT_EQ(Exchange(device, clock, kProbe), kProbeReply);
  EXPECT_EQ(Exchange(device, clock, kEnable), kEnableReply);
  EXPECT_TRUE(Exchange(device, clock, kWrite).empty());
  EXPECT_EQ(device.memory().Model(), kModelGekko) << "a write the device no longer hears is not stored";
  device.HostClosed(clock);
  device.HostOpened(clock);
  for (const Bytes& command : {kProbe, Bytes{0x08, 0xA5}}) {
    EXPECT_TRUE(Exchange(device, clock, command).empty()) << "a new host does not bring it back";
  }
}

TEST(DeviceFaults, GarbageAnswersEveryCommandWithNoiseOfItsLengthThatNoChecksumFits) {
  Device device = WithFaults({.garbage = true});
  Device plain = WithFaults({});
  std::int64_t clock = 0;
  std::int64_t plainClock = 0;
  const Bytes read8{0x05, 0x00, 0x30, 0x08};
  for (const Bytes& command : {kProbe, kProbe, read8, kEnable, kWrite}) {
    const Bytes answer = Exchange(device, clock, command);
    const Bytes real = Exchange(plain, plainClock, command);
    ASSERT_FALSE(real.empty());
    EXPECT_EQ(answer.size(), real.size());
    EXPECT_NE(answer, real);
    // The XOR covers all but the last byte, where a checksum would stand, so the noise can't pass
    // for a valid reply.
    EXPECT_NE(XorOf(std::span<const std::uint8_t>(answer.data(), answer.size() - 1)), answer.back());
  }
  EXPECT_EQ(device.memory().Model(), kModelVyper) << "what it hears it still does";
}

TEST(DeviceFaults, ProbesBeforeTheKthGoUnansweredOtherCommandsDoNot) {
  Device device = WithFaults({.answerFromProbe = 3});
  std::int64_t clock = 0;
  EXPECT_TRUE(Exchange(device, clock, kProbe).empty());
  // Reads two bytes at the probe's address, so the answer has 4 + 2 + 1 = 7 bytes. It doesn't move
  // the probe count: the next probe is still the second.
  EXPECT_EQ(Exchange(device, clock, {0x05, 0x00, 0x24, 0x02}).size(), 7u) << "not a probe";
  EXPECT_EQ(Exchange(device, clock, kEnable), kEnableReply);
  EXPECT_TRUE(Exchange(device, clock, kProbe).empty());
  EXPECT_EQ(Exchange(device, clock, kProbe), kProbeReply);
  EXPECT_EQ(Exchange(device, clock, kProbe), kProbeReply);
}

TEST(DeviceFaults, OnlyTheNthAnswerHasABadChecksum) {
  Device device = WithFaults({.badChecksumAnswer = 2});
  std::int64_t clock = 0;
  EXPECT_EQ(Exchange(device, clock, kProbe), kProbeReply);
  Bytes bad = kProbeReply;
  // Flips every bit of the checksum: 0x2D becomes 0xD2.
  bad.back() ^= 0xFF;
  EXPECT_EQ(Exchange(device, clock, kProbe), bad);
  EXPECT_EQ(Exchange(device, clock, kProbe), kProbeReply);
}

// The count runs over packets, not commands. The first dive fits one packet, so the second dive
// opens with answer 2 and its next packet is the bad one.
TEST(DeviceFaults, AStreamPacketCountsAsAnAnswer) {
  const DiveLog log = GenerateDiveLog(2, 2);  // dive 2 spans several packets
  Device device = WithFaults({.badChecksumAnswer = 3}, log);
  std::int64_t clock = 0;
  Exchange(device, clock, {0x08, 0xA5});  // answer 1
  std::vector<testing::StreamPacket> packets;
  ASSERT_TRUE(testing::CutPackets(Exchange(device, clock, {0x09, 0xA5}), packets));
  ASSERT_GE(packets.size(), 2u);
  EXPECT_TRUE(packets[0].checksumRight);   // answer 2
  EXPECT_FALSE(packets[1].checksumRight);  // answer 3
}

TEST(DeviceFaults, WrongWriteCountRepeatsAnotherCountWithAMatchingChecksum) {
  Device device = WithFaults({.wrongWriteCount = true});
  std::int64_t clock = 0;
  Exchange(device, clock, kEnable);
  // One byte was written but the reply says 2, and 0x06 ^ 0x24 ^ 0x02 = 0x20 fits it. A host can
  // notice this by comparing the count, not by the checksum.
  EXPECT_EQ(Exchange(device, clock, kWrite), WithChecksum({0x06, 0x00, 0x24, 0x02}));
  EXPECT_EQ(device.memory().Model(), 0x0A) << "stored all the same";
}

// The writes the device reports as stored.
class WriteRecorder final : public DeviceListener {
 public:
  void MemoryWritten(std::uint16_t address, std::size_t count) override { written.emplace_back(address, count); }
  std::vector<std::pair<std::uint16_t, std::size_t>> written;
};

TEST(DeviceFaults, DropWritesAcknowledgesAsUsualButStoresAndReportsNothing) {
  const Bytes write{0x06, 0x00, 0x30, 0x03, 0x11, 0x22, 0x33};
  const Bytes reply = WithChecksum({0x06, 0x00, 0x30, 0x03});
  struct Case {
    const char* name;
    bool drop;
  };
  for (const Case c : {Case{"stored", false}, Case{"dropped", true}}) {
    SCOPED_TRACE(c.name);
    Memory memory = Memory::Generated(7);
    const Bytes before = memory.Read(0x30, 3);
    // If the memory already held these bytes, a dropped write would look like a stored one.
    ASSERT_NE(before, (Bytes{0x11, 0x22, 0x33}));
    DeviceOptions options;
    options.faults.dropWrites = c.drop;
    Device device(std::move(memory), {}, options);
    WriteRecorder recorder;
    device.SetListener(&recorder);
    std::int64_t clock = 0;

    EXPECT_EQ(Exchange(device, clock, kEnable), kEnableReply);
    EXPECT_EQ(Exchange(device, clock, write), reply) << "the same answer either way";
    const Bytes kept = c.drop ? before : Bytes{0x11, 0x22, 0x33};
    EXPECT_EQ(device.memory().Read(0x30, 3), kept);
    using Written = std::vector<std::pair<std::uint16_t, std::size_t>>;
    const Written reported = c.drop ? Written{} : Written{{0x30, 3}};
    EXPECT_EQ(recorder.written, reported);
    // One enable covers one write, so the repeat gets no answer in either case.
    EXPECT_TRUE(Exchange(device, clock, write).empty()) << "the enable is used up as by a stored write";
  }
}

// Pairs the requested split point with the number of bytes that then come before the gap. The
// reply is 4 bytes repeated from the command, 32 of data and a checksum.
struct SplitCase {
  int splitAt;
  std::size_t firstPart;  // of the 37-byte reply to a 32-byte read
};

class DeviceSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(DeviceSplit, EveryAnswerComesInTwoPartsWithTheGapBetween) {
  Device device = WithFaults({.split = true, .splitAt = GetParam().splitAt, .splitGapNs = Milliseconds(300)});
  const std::int64_t end = Send(device, 0, WithChecksum({0x05, 0x00, 0x00, 32}));
  const auto answer = Drain(device);
  ASSERT_EQ(answer.size(), 37u);
  const std::size_t s = GetParam().firstPart;
  for (std::size_t i = 0; i < answer.size(); ++i) {
    const std::int64_t gap = i >= s ? Milliseconds(300) : 0;
    // Byte i is complete i + 1 byte times after the command's end plus 5 ms, the latency
    // WithFaults leaves at its default. The gap shifts all bytes from index s on: with firstPart
    // 18, bytes 0 to 17 keep their times and 18 to 36 come 300 ms later.
    EXPECT_EQ(answer[i].atNs, end + Milliseconds(5) + static_cast<std::int64_t>(i + 1) * kByteTimeNs + gap)
        << i;
  }
}

// A splitAt of 0 means the middle, 37 / 2 = 18. A point past the end is held to 36, as 99 shows,
// so the second part keeps one byte.
INSTANTIATE_TEST_SUITE_P(Points, DeviceSplit,
                         ::testing::Values(SplitCase{0, 18}, SplitCase{1, 1}, SplitCase{36, 36},
                                           SplitCase{99, 36}),
                         [](const auto& info) { return "At" + std::to_string(info.param.splitAt); });

TEST(DeviceFaults, TheNthAnswerIsCutShort) {
  Device device = WithFaults({.cutAnswer = 2, .cutBytes = 2});
  std::int64_t clock = 0;
  EXPECT_EQ(Exchange(device, clock, kProbe), kProbeReply);
  EXPECT_EQ(Exchange(device, clock, kProbe), Bytes(kProbeReply.begin(), kProbeReply.end() - 2));
  EXPECT_EQ(Exchange(device, clock, kProbe), kProbeReply);
}

TEST(DeviceFaults, StrayBytesFollowMemoryReadAndWriteRepliesOnly) {
  Device device = WithFaults({.strayBytes = 2, .strayValue = 0x5A});
  std::int64_t clock = 0;
  Bytes withStray = kProbeReply;
  withStray.insert(withStray.end(), {0x5A, 0x5A});
  EXPECT_EQ(Exchange(device, clock, kProbe), withStray);
  EXPECT_EQ(Exchange(device, clock, kEnable), kEnableReply);
  Bytes writeWithStray = kWriteReply;
  writeWithStray.insert(writeWithStray.end(), {0x5A, 0x5A});
  EXPECT_EQ(Exchange(device, clock, kWrite), writeWithStray);
}

TEST(DeviceFaults, SilentInTheKthDiveSendsHalfItsPacketsThenNothing) {
  const DiveLog log = GenerateDiveLog(4, 3);
  Device device = WithFaults({.silentInDive = 2}, log);
  std::int64_t clock = 0;
  Exchange(device, clock, {0x08, 0xA5});
  std::vector<testing::StreamPacket> packets;
  ASSERT_TRUE(testing::CutPackets(Exchange(device, clock, {0x09, 0xA5}), packets));
  // Rounds up to whole packets: 70 bytes would need (70 + 31) / 32 = 3, of which 3 / 2 = 1 is
  // sent. The short last packet is never reached, so those that do come carry 32 bytes each.
  const std::size_t full = (WireBytes(log[1]).size() + 31) / 32;
  ASSERT_GE(full, 2u);
  EXPECT_EQ(packets.size(), full / 2);
  for (const auto& p : packets) EXPECT_EQ(p.data.size(), 32u) << "the dive is left unfinished";
  EXPECT_TRUE(Exchange(device, clock, {0x09, 0xA5}).empty());
  EXPECT_TRUE(Exchange(device, clock, kProbe).empty());
}

TEST(DeviceFaults, SilentInAOnePacketDiveCutsThatPacket) {
  const DiveLog log = GenerateDiveLog(4, 1);  // the first generated dive fits one packet
  Device device = WithFaults({.silentInDive = 1}, log);
  std::int64_t clock = 0;
  const Bytes answer = Exchange(device, clock, {0x08, 0xA5});
  std::vector<testing::StreamPacket> packets;
  EXPECT_FALSE(testing::CutPackets(answer, packets));
  // A packet adds request, length and checksum to its data, and half of the sum, rounded down, is
  // sent. A dive of 28 bytes would give 31 / 2 = 15.
  EXPECT_EQ(answer.size(), (WireBytes(log[0]).size() + 3) / 2);
}

TEST(DeviceFaults, OversizePacketCarriesAllItsDataAndTheRestFollows) {
  const DiveLog log = GenerateDiveLog(5, 2);
  const Bytes wire = WireBytes(log[1]);
  ASSERT_GT(wire.size(), 40u);
  Device device = WithFaults({.oversizeDive = 2, .oversizeLength = 40}, log);
  std::int64_t clock = 0;
  Exchange(device, clock, {0x08, 0xA5});
  std::vector<testing::StreamPacket> packets;
  ASSERT_TRUE(testing::CutPackets(Exchange(device, clock, {0x09, 0xA5}), packets));
  ASSERT_FALSE(packets.empty());
  EXPECT_EQ(packets[0].data.size(), 40u);
  EXPECT_TRUE(packets[0].checksumRight);
  // Joining the packets shows that the bytes after the long packet carry on at offset 40, with
  // none lost or sent twice.
  Bytes data;
  for (const auto& p : packets) data.insert(data.end(), p.data.begin(), p.data.end());
  EXPECT_EQ(data, wire);
}

}  // namespace
}  // namespace tidewren::sim
