// The simulated serial service's read timing, which every virtual-time test relies on.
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
  // A read that times out must still succeed; into shrinks to the bytes that came.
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

// With both maximum values, waiting bytes return at once; otherwise the read waits up to 2000 ms
// for one.
const Timeouts kFirstByte{kMaxTimeout, kMaxTimeout, 2000, 0, 0};
// No limit on gaps between bytes, only 900 ms plus 80 ms per byte requested.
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
  // The full constant passes: 200 + 2000 ms.
  EXPECT_EQ(sim.NowNs(), Ms(2200));
}

TEST_F(SimulatedReadTest, TotalRegimeWaitsForAllOrItsLimit) {
  Bytes got;
  sim.InjectInput("P", Ms(10), {1, 2});
  sim.InjectInput("P", Ms(500), {3});
  // The limit is 900 + 3 x 80 = 1140 ms, so the byte at 500 ms completes the read.
  EXPECT_EQ(ReadUnder(kTotal, 3, got), 3u);
  EXPECT_EQ(sim.NowNs(), Ms(500));
  EXPECT_EQ(got, (Bytes{1, 2, 3}));

  sim.InjectInput("P", Ms(600), {4});
  EXPECT_EQ(ReadUnder(kTotal, 4, got), 1u);  // short: the limit is 900 + 4 x 80
  // Counted from the read's start at 500 ms; the byte at 600 ms does not restart the limit.
  EXPECT_EQ(sim.NowNs(), Ms(500 + 900 + 320));
}

}  // namespace
}  // namespace tidewren::testing
