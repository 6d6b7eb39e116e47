// Packet framing, line direction, replies and stream packets, checked through
// the simulated service's trace and virtual clock.
#include <array>

#include "link_fixture.h"
#include "link/packets.h"
#include "link/port.h"

namespace tidewren::testing {
namespace {

using link::PacketChecksum;
using link::ReceiveReply;
using link::ReceiveStreamPacket;
using link::SendCommand;
using link::SendPacket;
using protocol::kByteTimeNs;

// The checksum covers only the bytes given, since it is computed before the vector grows: 07 A5
// becomes 07 A5 A2. It comes from the function under test, whose values are pinned separately in
// PacketChecksumTest.
Bytes WithChecksum(Bytes bytes) {
  bytes.push_back(PacketChecksum(bytes.data(), static_cast<std::int32_t>(bytes.size())));
  return bytes;
}

// Both fields have to match. A line on which only one of them was switched is neither Transmitting
// nor Receiving, so a half-finished turn fails either check.
bool Transmitting(const serial::LineSettings& s) {
  return s.fRtsControl == serial::kRtsEnable && s.fDsrSensitivity;
}
bool Receiving(const serial::LineSettings& s) {
  return s.fRtsControl == serial::kRtsDisable && !s.fDsrSensitivity;
}

TEST(PacketChecksumTest, IsTheXorOfTheBytes) {
  const std::uint8_t probe[] = {0x05, 0x00, 0x24, 0x01};
  const std::uint8_t enable[] = {0x07, 0xA5};
  const std::uint8_t write[] = {0x06, 0x00, 0x24, 0x01, 0x0A};
  // Worked through: 05 ^ 00 = 05, ^ 24 = 21, ^ 01 = 20.
  EXPECT_EQ(PacketChecksum(probe, 4), 0x20);
  EXPECT_EQ(PacketChecksum(enable, 2), 0xA2);
  EXPECT_EQ(PacketChecksum(write, 5), 0x29);
  // A count of zero or less reads no bytes and gives 0, the starting value of an XOR.
  EXPECT_EQ(PacketChecksum(probe, 0), 0);
  EXPECT_EQ(PacketChecksum(probe, -3), 0);
}

class SendPacketTest : public LinkFixture {
 protected:
  // The first test indexes the trace from 0 and measures from time 0, so opening here must leave
  // neither trace entries nor elapsed time behind.
  void SetUp() override {
    LinkFixture::SetUp();
    OpenDirectly();
  }
};

TEST_F(SendPacketTest, FramesTurnsTheLineAndPausesBeforeReceiving) {
  Send({0x05, 0x00, 0x24, 0x01});
  // The count leaves out the checksum: 4 is passed and five bytes go out on the wire.
  ASSERT_EQ(SendPacket(4), 1);
  EXPECT_EQ(sAPI_Error(), SAPI_ERROR_NONE);

  const auto& t = sim.Trace();
  ASSERT_EQ(t.size(), 6u);
  EXPECT_EQ(t[0].op, Op::kClearErrors);
  EXPECT_EQ(t[1].op, Op::kSetSettings);
  EXPECT_TRUE(Transmitting(t[1].settings)) << "RTS up and DSR sensitivity on before the write";
  EXPECT_EQ(t[2].op, Op::kWrite);
  EXPECT_EQ(t[2].bytes, (Bytes{0x05, 0x00, 0x24, 0x01, 0x20}));
  EXPECT_EQ(t[3].op, Op::kPause);
  EXPECT_EQ(t[3].pauseMs, 60);
  EXPECT_EQ(t[3].startNs, t[2].endNs);
  EXPECT_EQ(t[4].op, Op::kClearErrors);
  EXPECT_EQ(t[5].op, Op::kSetSettings);
  EXPECT_TRUE(Receiving(t[5].settings));
  EXPECT_EQ(t[5].startNs, 5 * kByteTimeNs + Ms(60)) << "RTS lowered only after the pause";
  // Only the direction changes in the working settings.
  auto expected = link::Port().LineSettings;
  EXPECT_EQ(t[5].settings, expected);
}

// SendCommand frames a command and its data with the checksum, and refuses
// a packet that would not fit the send buffer before anything goes out.
TEST_F(SendPacketTest, ACommandIsFramedWithItsDataAndChecksum) {
  const std::uint8_t write[] = {0x06, 0x00, 0x40, 0x02};
  const std::uint8_t data[] = {0x12, 0x34};
  ASSERT_EQ(SendCommand(write, data), 1);
  ASSERT_EQ(Calls(Op::kWrite).size(), 1u);
  // The zero address byte is left out of the expression because it does not change an XOR. The
  // result is 0x62.
  EXPECT_EQ(Calls(Op::kWrite)[0].bytes, (Bytes{0x06, 0x00, 0x40, 0x02, 0x12, 0x34, 0x06 ^ 0x40 ^ 0x02 ^ 0x12 ^ 0x34}));

  sim.ClearTrace();
  // The fourth header byte is the data count. Four header bytes, 36 of data and the checksum make
  // 41, which the send buffer does not take.
  const std::uint8_t header[] = {0x06, 0x00, 0x40, 36};
  const std::uint8_t tooMuch[36] = {};
  EXPECT_EQ(SendCommand(header, tooMuch), 0);
  EXPECT_EQ(sAPI_Error(), SAPI_ERROR_WRITE);
  EXPECT_TRUE(Calls(Op::kWrite).empty());
}

TEST_F(SendPacketTest, PauseFollowsTheDelayAndNeverGoesNegative) {
  // The pause is 30 + 5 x delay in milliseconds, held between 0 and INT32_MAX. Delay 6 gives 60,
  // -6 gives exactly 0, and -100 would give -470 and is raised to 0.
  const std::pair<std::int32_t, std::int32_t> cases[] = {
      {1, 35}, {6, 60}, {12, 90}, {20, 130}, {-6, 0}, {-100, 0},
      // Delays no one means, stored unclamped by sAPI_OpenCommPort: the pause saturates.
      {INT32_MAX, INT32_MAX}, {INT32_MIN, 0}};
  for (auto [delay, pause] : cases) {
    SCOPED_TRACE(delay);
    // Stored directly because sAPI_SetCommDelay would pull the value into 1 to 12.
    link::Port().CommDelay = delay;
    sim.ClearTrace();
    Send({0x07, 0xA5});
    ASSERT_EQ(SendPacket(2), 1);
    auto pauses = Calls(Op::kPause);
    // A pause of zero length is still requested and traced, so the count is one for the negative
    // delays as well.
    ASSERT_EQ(pauses.size(), 1u);
    EXPECT_EQ(pauses[0].endNs - pauses[0].startNs, Ms(pause));
  }
}

TEST_F(SendPacketTest, FailedOrShortWriteGivesThirteenAndLeavesTheLineReceiving) {
  sim.FailNext(Op::kWrite, 5);
  Send({0x07, 0xA5});
  EXPECT_EQ(SendPacket(2), 0);
  EXPECT_EQ(sAPI_Error(), SAPI_ERROR_WRITE);
  EXPECT_EQ(sAPI_ExtendedError(), 5u);
  // The pause belongs to a packet that went out; after a failed write the line is turned back at
  // once.
  EXPECT_TRUE(Calls(Op::kPause).empty());
  EXPECT_TRUE(Receiving(Calls(Op::kSetSettings).back().settings));

  sim.ClearTrace();
  sim.ShortWriteNext(2);
  EXPECT_EQ(SendPacket(2), 0);
  EXPECT_EQ(sAPI_Error(), SAPI_ERROR_WRITE);
  // The failure above left 5 here, so 0 also shows that the old code does not linger.
  EXPECT_EQ(sAPI_ExtendedError(), 0u) << "a short write saves no system code";
  EXPECT_TRUE(Receiving(Calls(Op::kSetSettings).back().settings));
}

// A return of 1 means the packet was written, not that nothing went wrong. Only the first settings
// call fails here, and its error survives the successful write and the turn back to receive.
TEST_F(SendPacketTest, TransmitDirectionFailureLeavesErrorOneButSends) {
  sim.FailNext(Op::kSetSettings, 9);
  Send({0x07, 0xA5});
  EXPECT_EQ(SendPacket(2), 1);
  EXPECT_EQ(sAPI_Error(), SAPI_ERROR_SYSTEM);
  EXPECT_EQ(Calls(Op::kWrite).size(), 1u);
}

class ReceiveReplyTest : public SendPacketTest {};

TEST_F(ReceiveReplyTest, AcceptsAReplyInTwoPartsAndLeavesExtraBytesQueued) {
  // Six bytes in all: the echoed command, the data byte 0D and the checksum 2D. Injection times
  // are absolute on the virtual clock, which starts at 0 in this test.
  const Bytes reply = WithChecksum({0x05, 0x00, 0x24, 0x01, 0x0D});
  sim.InjectInput(kPort, Ms(100), {reply.begin(), reply.begin() + 2});
  sim.InjectInput(kPort, Ms(700), {reply.begin() + 2, reply.end()});
  sim.InjectInput(kPort, Ms(700), {0xEE});
  ASSERT_EQ(ReceiveReply(6), 1);
  EXPECT_EQ(Reply(6), reply);
  // The call returns the moment the sixth byte is there and does not sit out the rest of its
  // timeout.
  EXPECT_EQ(sim.NowNs(), Ms(700));
  auto timeouts = Calls(Op::kSetTimeouts);
  // The timeouts are set twice in one reply: a long wait for the first byte, then a limit that
  // depends on how many bytes are missing.
  ASSERT_EQ(timeouts.size(), 2u);
  EXPECT_EQ(timeouts[0].timeouts, link::Port().FirstByteTimeouts);
  EXPECT_EQ(timeouts[1].timeouts, link::Port().ReplyTimeouts);
  EXPECT_EQ(sim.PendingInput(kPort), 1u) << "bytes beyond the reply wait for the next read";
}

TEST_F(ReceiveReplyTest, SilenceAndShortRepliesTimeOutWithSeventeen) {
  EXPECT_EQ(ReceiveReply(6), 0);
  EXPECT_EQ(sAPI_Error(), SAPI_ERROR_DEVICE_TIMED_OUT);
  EXPECT_EQ(sim.NowNs(), Ms(2000)) << "the wait for the first byte is 2000 ms";

  const std::int64_t start = sim.NowNs();
  sim.InjectInput(kPort, start + Ms(100), {0x05, 0x00});
  EXPECT_EQ(ReceiveReply(6), 0);
  EXPECT_EQ(sAPI_Error(), SAPI_ERROR_DEVICE_TIMED_OUT);
  // Two of six bytes came at 100 ms, so four are missing and the wait for them is 900 + 320 = 1220
  // ms.
  EXPECT_EQ(sim.NowNs(), start + Ms(100 + 900 + 80 * 4)) << "the rest may take 900 + 80 x n ms";
}

TEST_F(ReceiveReplyTest, ABadChecksumGivesSeven) {
  // The right checksum is 07 ^ A5 = A2, so A3 is wrong by a single bit.
  sim.InjectInput(kPort, Ms(50), {0x07, 0xA5, 0xA3});
  EXPECT_EQ(ReceiveReply(3), 0);
  EXPECT_EQ(sAPI_Error(), SAPI_ERROR_CHECKSUM);
  EXPECT_EQ(Reply(3), (Bytes{0x07, 0xA5, 0xA3})) << "what arrived stays in the buffer";
}

TEST_F(ReceiveReplyTest, AFailedReadGivesFourteenWithTheSystemCode) {
  sim.FailNext(Op::kRead, 5);
  EXPECT_EQ(ReceiveReply(3), 0);
  EXPECT_EQ(sAPI_Error(), SAPI_ERROR_READ);
  EXPECT_EQ(sAPI_ExtendedError(), 5u);
  // A failed read leaves the port open, unlike timeouts that cannot be set, which close it.
  EXPECT_TRUE(sim.IsOpen(kPort));
}

TEST_F(ReceiveReplyTest, TimeoutsThatCannotBeSetCloseThePortWithoutRestoringIt) {
  for (int skip : {0, 1}) {  // the first-byte set, then the reply set
    SCOPED_TRACE(skip);
    // The first pass loses the port, so the second has to open it again.
    if (!sim.IsOpen(kPort)) OpenDirectly();
    sim.FailNext(Op::kSetTimeouts, 22, skip);
    // On the second pass bytes have to arrive, or the call would time out before it reached the
    // reply timeouts.
    sim.InjectInput(kPort, sim.NowNs() + Ms(10), WithChecksum({0x07, 0xA5}));
    EXPECT_EQ(ReceiveReply(3), 0);
    EXPECT_EQ(sAPI_Error(), SAPI_ERROR_SYSTEM);
    EXPECT_EQ(sAPI_ExtendedError(), 22u);
    EXPECT_EQ(link::Port().PortHandle, serial::kNoPort);
    EXPECT_FALSE(sim.IsOpen(kPort));
    EXPECT_EQ(link::Port().PortOpen, 1) << "the port state is left to the caller";
    const auto& t = sim.Trace();
    EXPECT_EQ(t.back().op, Op::kClose);
    EXPECT_NE(t[t.size() - 2].op, Op::kSetSettings) << "closed without its former settings";
  }
}

TEST_F(ReceiveReplyTest, ALostPortFailsEveryExchange) {
  // One failure is enough to lose the port; everything after it fails because the port is closed.
  sim.FailNext(Op::kSetTimeouts, 22);
  ReceiveReply(3);
  sim.ClearTrace();
  Send({0x07, 0xA5});
  EXPECT_EQ(SendPacket(2), 0);
  auto writes = Calls(Op::kWrite);
  // The write is attempted even without a port, and the trace records it as failed.
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_FALSE(writes[0].ok);
  // The failed write (13) is followed by the turn back to receive, which
  // cannot be applied to a closed port either and leaves its own code.
  EXPECT_EQ(sAPI_Error(), SAPI_ERROR_SYSTEM);
  EXPECT_NE(sAPI_ExtendedError(), 0u);
}

class StreamPacketTest : public SendPacketTest {
 protected:
  // A caller's 40-byte buffer followed by guard bytes that must stay untouched.
  std::array<std::uint8_t, 48> buffer{};
  void SetUp() override {
    SendPacketTest::SetUp();
    buffer.fill(0);
    std::fill(buffer.begin() + 40, buffer.end(), 0xEE);
  }
  // The largest packet sent in these tests is 43 bytes, so an unchecked copy would run into the
  // first three of the eight guard bytes.
  bool GuardIntact() const {
    return std::all_of(buffer.begin() + 40, buffer.end(), [](auto b) { return b == 0xEE; });
  }
};

TEST_F(StreamPacketTest, AFirstReadOfOneByteIsCompletedByTheLengthAlone) {
  const Bytes packet = WithChecksum({0x08, 0x05, 1, 2, 3, 4, 5});
  sim.InjectInput(kPort, Ms(100), {packet[0]});
  sim.InjectInput(kPort, Ms(105), {packet.begin() + 1, packet.end()});
  EXPECT_EQ(ReceiveStreamPacket(buffer.data()), 5);
  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 8), packet);
  auto reads = Calls(Op::kRead);
  ASSERT_EQ(reads.size(), 3u);
  // The first read asks for type and length together. Only the type has come, so the second asks
  // for the missing length byte, and the third for five data bytes and the checksum.
  EXPECT_EQ(reads[0].requested, 2u);
  EXPECT_EQ(reads[1].requested, 1u);
  EXPECT_EQ(reads[2].requested, 6u);
}

TEST_F(StreamPacketTest, TheEndPacketReturnsZeroWithoutAnError) {
  // An end packet has length 0, so its checksum equals its type byte: 09 ^ 00 = 09.
  sim.InjectInput(kPort, Ms(20), {0x09, 0x00, 0x09});
  EXPECT_EQ(ReceiveStreamPacket(buffer.data()), 0);
  EXPECT_EQ(sAPI_Error(), SAPI_ERROR_NONE);
}

TEST_F(StreamPacketTest, FailuresReturnMinusOneWithTheirCode) {
  EXPECT_EQ(ReceiveStreamPacket(buffer.data()), -1);
  EXPECT_EQ(sAPI_Error(), SAPI_ERROR_DEVICE_TIMED_OUT);

  // The checksum would have to be 08 ^ 02 ^ 10 ^ 20 = 3A.
  sim.InjectInput(kPort, sim.NowNs() + Ms(20), {0x08, 0x02, 0x10, 0x20, 0x00});
  EXPECT_EQ(ReceiveStreamPacket(buffer.data()), -1);
  EXPECT_EQ(sAPI_Error(), SAPI_ERROR_CHECKSUM);

  // The length promises five data bytes and a checksum, but only two data bytes follow, so the
  // wait for the other four runs out.
  sim.InjectInput(kPort, sim.NowNs() + Ms(20), {0x08, 0x05, 1, 2});
  EXPECT_EQ(ReceiveStreamPacket(buffer.data()), -1);
  EXPECT_EQ(sAPI_Error(), SAPI_ERROR_DEVICE_TIMED_OUT);

  sim.FailNext(Op::kRead, 5);
  EXPECT_EQ(ReceiveStreamPacket(buffer.data()), -1);
  EXPECT_EQ(sAPI_Error(), SAPI_ERROR_READ);
  EXPECT_EQ(sAPI_ExtendedError(), 5u);
  EXPECT_TRUE(GuardIntact());
}

TEST_F(StreamPacketTest, AnOversizedPacketNeverOverrunsAndLeavesTheLineClean) {
  // Type, 40 data bytes and checksum need 43 bytes, three more than the caller's buffer holds.
  Bytes oversized{0x08, 40};
  for (int i = 0; i < 40; ++i) oversized.push_back(static_cast<std::uint8_t>(i + 1));
  oversized = WithChecksum(oversized);
  sim.InjectInput(kPort, Ms(20), oversized);
  sim.InjectInput(kPort, Ms(400), {0x09, 0x00, 0x09});

  EXPECT_EQ(ReceiveStreamPacket(buffer.data()), -1);
  EXPECT_EQ(sAPI_Error(), SAPI_ERROR_BUFFER_OVERRUN);
  EXPECT_TRUE(GuardIntact());
  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 40),
            Bytes(oversized.begin(), oversized.begin() + 40)) << "what fits is kept";

  // This works only if the three bytes that did not fit were taken off the line; left queued, they
  // would be read as the head of this packet.
  EXPECT_EQ(ReceiveStreamPacket(buffer.data()), 0) << "the next packet is read from its start";
  EXPECT_EQ(sAPI_Error(), SAPI_ERROR_NONE);
}

TEST_F(StreamPacketTest, TimeoutsThatCannotBeSetReturnZeroWithTheSystemError) {
  sim.FailNext(Op::kSetTimeouts, 22);
  // The end packet returns 0 as well, so a caller has to ask sAPI_Error to tell a finished stream
  // from a lost port.
  EXPECT_EQ(ReceiveStreamPacket(buffer.data()), 0);
  EXPECT_EQ(sAPI_Error(), SAPI_ERROR_SYSTEM);
  EXPECT_EQ(link::Port().PortHandle, serial::kNoPort);
}

}  // namespace
}  // namespace tidewren::testing
