// The simulated serial service's read timing, which every virtual-time test
// relies on, and what it reports of the writes and opens it was asked for.
#include "link_fixture.h"

namespace tidewren::testing {
namespace {

using serial::kMaxTimeout;
using serial::Timeouts;

class SimulatedReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim.AddPort("P");
    port = sim.Open("P");
  }
  std::uint32_t ReadUnder(const Timeouts& t, std::uint32_t count, Bytes& into) {
    sim.SetTimeouts(port, t);
    into.assign(count, 0);
    std::uint32_t got = 0;
    EXPECT_TRUE(sim.Read(port, into.data(), count, got));
    into.resize(got);
    return got;
  }
  serial::SimulatedBackend sim;
  serial::Handle port{};
};

const Timeouts kFirstByte{kMaxTimeout, kMaxTimeout, 2000, 0, 0};
const Timeouts kTotal{0, 80, 900, 0, 0};

TEST_F(SimulatedReadTest, FirstByteRegimeReturnsWithTheFirstArrivalOrAfterItsConstant) {
  Bytes got;
  sim.InjectInput("P", Ms(150), {1});
  sim.InjectInput("P", Ms(160), {2});
  EXPECT_EQ(ReadUnder(kFirstByte, 5, got), 1u);
  EXPECT_EQ(sim.NowNs(), Ms(150));
  EXPECT_EQ(got, Bytes{1});

  sim.AdvanceTo(Ms(200));  // the second byte is waiting: returned at once
  EXPECT_EQ(ReadUnder(kFirstByte, 5, got), 1u);
  EXPECT_EQ(sim.NowNs(), Ms(200));

  EXPECT_EQ(ReadUnder(kFirstByte, 5, got), 0u);  // silence
  EXPECT_EQ(sim.NowNs(), Ms(2200));
}

TEST_F(SimulatedReadTest, TotalRegimeWaitsForAllOrItsLimit) {
  Bytes got;
  sim.InjectInput("P", Ms(10), {1, 2});
  sim.InjectInput("P", Ms(500), {3});
  EXPECT_EQ(ReadUnder(kTotal, 3, got), 3u);
  EXPECT_EQ(sim.NowNs(), Ms(500));
  EXPECT_EQ(got, (Bytes{1, 2, 3}));

  sim.InjectInput("P", Ms(600), {4});
  EXPECT_EQ(ReadUnder(kTotal, 4, got), 1u);  // short: the limit is 900 + 4 x 80
  EXPECT_EQ(sim.NowNs(), Ms(500 + 900 + 320));
}

// Refused calls count too: a test of an error path sees the write or the open
// that failed, in its place, and nothing from before the trace was cleared.
TEST(SimulatedServiceRecord, WrittenBytesAndOpenAttemptsSinceTheTraceWasCleared) {
  serial::SimulatedBackend sim;
  sim.AddPort("P");
  serial::Handle port = sim.Open("P");
  std::uint32_t written = 0;
  const std::uint8_t before[] = {9};
  ASSERT_TRUE(sim.Write(port, before, 1, written));
  sim.ClearTrace();

  EXPECT_EQ(sim.Open("P"), serial::kNoPort) << "already open";
  EXPECT_EQ(sim.Open("Q"), serial::kNoPort) << "no such port";
  const std::uint8_t first[] = {1, 2, 3};
  const std::uint8_t second[] = {4, 5};
  ASSERT_TRUE(sim.Write(port, first, 3, written));
  sim.FailNext(Op::kWrite, 5);
  EXPECT_FALSE(sim.Write(port, second, 2, written));
  sim.ShortWriteNext(1);
  ASSERT_TRUE(sim.Write(port, second, 2, written));
  ASSERT_TRUE(sim.Close(port));
  port = sim.Open("P");
  EXPECT_NE(port, serial::kNoPort);

  EXPECT_EQ(sim.WrittenBytes(), (std::vector<Bytes>{{1, 2, 3}, {}, {4}}));
  EXPECT_EQ(sim.OpenAttempts(), (std::vector<std::string>{"P", "Q", "P"}));
  EXPECT_TRUE(sim.IsOpen("P"));
}

}  // namespace
}  // namespace tidewren::testing
