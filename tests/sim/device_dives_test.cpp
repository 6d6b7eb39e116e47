// The dive requests: the stream packets, their split into 32-byte pieces, and
// what a host decodes from them.
#include <gtest/gtest.h>

#include "device_driver.h"
#include "host_decoder.h"

namespace tidewren::sim {
namespace {

using testing::Bytes;
using testing::CutPackets;
using testing::Exchange;
using testing::PopDive;
using testing::StreamPacket;

// Sends the two dive commands to a simulated device and compares what comes back, once as raw wire
// bytes and once as a host's stack decodes it. Exchange moves a virtual clock past every answer,
// so the requests of a test share one device and one clock and run in order. Unpack stands in
// between: it joins an answer's packets into one dive and checks their framing on the way.
const Bytes kFirstDive{0x08, 0xA5};
const Bytes kNextDive{0x09, 0xA5};

// Checks the packet framing of one dive request's answer and returns the dive's bytes.
Bytes Unpack(const Bytes& answer, std::uint8_t request) {
  std::vector<StreamPacket> packets;
  EXPECT_TRUE(CutPackets(answer, packets)) << "the answer ends inside a packet";
  Bytes dive;
  for (std::size_t i = 0; i < packets.size(); ++i) {
    const StreamPacket& p = packets[i];
    EXPECT_EQ(p.first, request);
    EXPECT_TRUE(p.checksumRight) << "packet " << i;
    // A packet of 32 data bytes means that more follow, so the last one must be shorter. It can't
    // be empty either, since a length of zero is the end packet.
    const bool last = i + 1 == packets.size();
    if (last) {
      EXPECT_GE(p.data.size(), 1u);
      EXPECT_LE(p.data.size(), 31u);
    } else {
      EXPECT_EQ(p.data.size(), 32u) << "packet " << i;
    }
    dive.insert(dive.end(), p.data.begin(), p.data.end());
  }
  return dive;
}

TEST(DeviceDives, EachRequestBringsOneDiveThatTheHostDecodesAsExpected) {
  const DiveLog log = GenerateDiveLog(7, 5);
  const auto expected = ExpectedDecoding(log);
  Device device(Memory(), log);
  std::int64_t clock = 0;
  for (std::size_t i = 0; i < log.size(); ++i) {
    const std::uint8_t request = i == 0 ? 0x08 : 0x09;
    const Bytes dive = Unpack(Exchange(device, clock, i == 0 ? kFirstDive : kNextDive), request);
    EXPECT_EQ(dive, WireBytes(log[i])) << "dive " << i;
    EXPECT_EQ(PopDive(dive), expected[i]) << "dive " << i;
  }
  // Past the last dive the device repeats the end packet: the request byte, length 0 and their
  // XOR, 0x09 ^ 0x00 = 0x09.
  EXPECT_EQ(Exchange(device, clock, kNextDive), (Bytes{0x09, 0x00, 0x09}));
  EXPECT_EQ(Exchange(device, clock, kNextDive), (Bytes{0x09, 0x00, 0x09}));
}

TEST(DeviceDives, AnEmptyLogAnswersTheFirstRequestWithTheEndPacket) {
  Device device;
  std::int64_t clock = 0;
  EXPECT_EQ(Exchange(device, clock, kFirstDive), (Bytes{0x08, 0x00, 0x08}));
}

TEST(DeviceDives, FirstDiveStartsTheLogAgain) {
  const DiveLog log = GenerateDiveLog(3, 3);
  Device device(Memory(), log);
  std::int64_t clock = 0;
  Exchange(device, clock, kFirstDive);
  Exchange(device, clock, kNextDive);
  EXPECT_EQ(Unpack(Exchange(device, clock, kFirstDive), 0x08), WireBytes(log[0]));
  EXPECT_EQ(Unpack(Exchange(device, clock, kNextDive), 0x09), WireBytes(log[1]));
}

TEST(DeviceDives, ADiveOf69BytesGoesIn32And32And5) {
  Dive dive;
  // Header, marker and trailer take 14 + 1 + 4 = 19 bytes, so 50 profile bytes make 69 = 32 + 32 +
  // 5.
  dive.decoded.profile.assign(69 - 19, 0x11);
  Device device(Memory(), {dive});
  std::int64_t clock = 0;
  std::vector<StreamPacket> packets;
  ASSERT_TRUE(CutPackets(Exchange(device, clock, kFirstDive), packets));
  ASSERT_EQ(packets.size(), 3u);
  EXPECT_EQ(packets[0].data.size(), 32u);
  EXPECT_EQ(packets[1].data.size(), 32u);
  EXPECT_EQ(packets[2].data.size(), 5u);
}

}  // namespace
}  // namespace tidewren::sim
