// An adapter that reports a write as done at once: the link keeps the line
// transmitting until the packet has had its wire time, then pauses as usual.
#include <gtest/gtest.h>

#include "link/packets.h"
#include "link/port.h"
#include "link_fixture.h"

namespace tidewren::testing {
namespace {

using protocol::kByteTimeNs;

struct HoldCase {
  std::int32_t length;     // bytes before the checksum
  std::int32_t commDelay;  // the packet pause is CommDelay * 5 + 30 ms
};

class WireTimeHoldTest : public LinkFixture, public ::testing::WithParamInterface<HoldCase> {
 protected:
  void SetUp() override {
    LinkFixture::SetUp();
    OpenDirectly();
    sim.SetWriteBlocksForWireTime(false);
  }

  // The call that lowered RTS after the write.
  const serial::TraceEntry& TurnToReceive() const {
    const auto& t = sim.Trace();
    for (auto e = t.rbegin(); e != t.rend(); ++e) {
      if (e->op == Op::kSetSettings) return *e;
    }
    ADD_FAILURE() << "the line never turned to receive";
    return t.front();
  }
};

TEST_P(WireTimeHoldTest, TheLineTurnsOnlyAfterWireTimeAndThePause) {
  const HoldCase c = GetParam();
  link::Port().CommDelay = c.commDelay;
  for (std::int32_t i = 0; i < c.length; ++i) link::Buffers().SendBuffer[i] = static_cast<std::uint8_t>(i);
  ASSERT_EQ(link::SendPacket(c.length), 1);

  const auto writes = Calls(Op::kWrite);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].endNs, writes[0].startNs) << "the adapter returns from the write at once";
  const std::int64_t wireEnd = writes[0].startNs + (c.length + 1) * kByteTimeNs;
  const std::int64_t earliest = wireEnd + Ms(c.commDelay * 5 + 30);
  const auto& turn = TurnToReceive();
  EXPECT_EQ(turn.settings.fRtsControl, serial::kRtsDisable);
  EXPECT_GE(turn.startNs, earliest) << "RTS lowered before the packet's tail had left";
  EXPECT_LT(turn.startNs, earliest + Ms(1)) << "held longer than the wire time, rounded up to 1 ms";
}

INSTANTIATE_TEST_SUITE_P(Packets, WireTimeHoldTest,
                         ::testing::Values(HoldCase{2, 0},    // write-enable
                                           HoldCase{4, 6},    // a read command
                                           HoldCase{36, 0},   // a long write command
                                           HoldCase{36, 20}));

TEST_F(LinkFixture, AWriteThatWaitedForItsBytesAddsNoHold) {
  OpenDirectly();
  Send({0x07, 0xA5});
  ASSERT_EQ(link::SendPacket(2), 1);
  const auto pauses = Calls(Op::kPause);
  ASSERT_EQ(pauses.size(), 1u);
  EXPECT_EQ(pauses[0].pauseMs, link::PacketPauseMs());
}

}  // namespace
}  // namespace tidewren::testing
