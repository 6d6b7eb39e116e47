// The replay peer itself: what it plays reaches the link as recorded (whole
// answers at their time, short ones as the bytes that came), and a host that
// parts from the capture is caught at the capture's line, after which the
// far end stays silent.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/golden/capture.h"
#include "tests/golden/replay_line.h"

namespace tidewren::testing {
namespace {

constexpr std::int32_t kDelay = 6;

Capture Parsed(const char* text) {
  Capture capture;
  std::string error;
  EXPECT_TRUE(ParseCapture(text, capture, error)) << error;
  return capture;
}

// One probe, answered with the Vyper code.
constexpr const char* kProbeAnswered = R"(
     0 ms  RTS up
    22 ms  → 05 00 24 01 20  probe (read 0x0024 ×1)
    22 ms  pause 60 ms
    82 ms  RTS down
    82 ms  RTS down
   120 ms  ← 05 00 24 01 0A 2A  reply (read 0x0024 ×1)
)";

TEST(ReplayPeerTest, AGoodCaptureGivesTheJobItsRecordedResult) {
  ReplayLine replay(Parsed(kProbeAnswered));
  EXPECT_EQ(replay.Run("probe", kDelay), (std::vector<std::string>{"probes: answered", "model 0x0A"}));
  EXPECT_EQ(replay.peer.Difference(), "");
}

// The first reply came short, its 3 bytes early in the wait for the first
// byte, and the host gave up on the rest 2.7 s after the probe; the second
// probe was answered.
constexpr const char* kShortThenAnswered = R"(
     0 ms  RTS up
    22 ms  → 05 00 24 01 20  probe (read 0x0024 ×1)
    22 ms  pause 60 ms
    82 ms  RTS down
    82 ms  RTS down
  2722 ms  ← 05 00 24  timeout / short reply (3 of 6 bytes)
  2722 ms  pause 250 ms
  2972 ms  RTS up
  2994 ms  → 05 00 24 01 20  probe (read 0x0024 ×1)
  2994 ms  pause 60 ms
  3054 ms  RTS down
  3054 ms  RTS down
  3092 ms  ← 05 00 24 01 0D 2D  reply (read 0x0024 ×1)
)";

TEST(ReplayPeerTest, AShortReplyReachesTheHostAsTheBytesThatCame) {
  ReplayLine replay(Parsed(kShortThenAnswered));
  EXPECT_EQ(replay.Run("probe", kDelay), (std::vector<std::string>{"probes: incomplete, answered", "model 0x0D"}));
  EXPECT_EQ(replay.peer.Difference(), "");
}

// The write's reply recorded 2100 ms after the write: its first byte comes
// after the link's wait for one (2000 ms from the line's turn) has run out.
// The write went out, so the host reads 0x24 back once; the change still
// ends with the write's own error.
constexpr const char* kWriteAnsweredLate = R"(
     0 ms  RTS up
    22 ms  → 05 00 24 01 20  probe (read 0x0024 ×1)
    22 ms  pause 60 ms
    82 ms  RTS down
    82 ms  RTS down
   120 ms  ← 05 00 24 01 0D 2D  reply (read 0x0024 ×1)
  1120 ms  pause 600 ms
  1720 ms  RTS up
  1734 ms  → 07 A5 A2  write-enable
  1734 ms  pause 60 ms
  1794 ms  RTS down
  1794 ms  RTS down
  1817 ms  ← 07 A5 A2  reply (write-enable)
  1817 ms  pause 700 ms
  2517 ms  RTS up
  2545 ms  → 06 00 24 01 0A 29  write 0x0024 ×1
  2545 ms  pause 60 ms
  2605 ms  RTS down
  2605 ms  RTS down
  4645 ms  ← 06 00 24 01 23  reply (write 0x0024 ×1)
  4645 ms  pause 600 ms
  5245 ms  RTS up
  5268 ms  → 05 00 24 01 20  probe (read 0x0024 ×1)
  5268 ms  pause 60 ms
  5328 ms  RTS down
  5328 ms  RTS down
  5360 ms  ← 05 00 24 01 0A 2A  reply (read 0x0024 ×1)
)";

TEST(ReplayPeerTest, AReplyRecordedAfterTheTimeoutMakesTheLinkTimeOut) {
  ReplayLine replay(Parsed(kWriteAnsweredLate));
  EXPECT_EQ(replay.Run("set-model vyper", kDelay),
            (std::vector<std::string>{"probes: answered", "error 17: Device Timed Out"}));
  EXPECT_EQ(replay.peer.Difference(), "");
}

// A capture that the host parts from, by one changed line.
struct Parting {
  const char* name;
  const char* recorded;    // a line of kProbeAnswered
  const char* changed;     // what it becomes
  const char* difference;  // the peer's
  std::vector<std::string> result;
};

void PrintTo(const Parting& parting, std::ostream* out) { *out << parting.name; }

const std::vector<std::string> kSilentLine = {"probes: no byte, no byte, no byte, no byte",
                                              "error 16: The Interface was Not Detected"};

const Parting kPartings[] = {
    {"PacketBytes", "→ 05 00 24 01 20", "→ 05 00 24 02 23",
     "capture line 3 (→ 05 00 24 02 23  probe (read 0x0024 ×1)): the host sent 05 00 24 01 20 instead", kSilentLine},
    {"PauseLength", "pause 60 ms", "pause 90 ms", "capture line 4 (pause 90 ms): the host paused 60 ms instead",
     kSilentLine},
    {"LineTurn", "     0 ms  RTS up\n", "",
     "capture line 2 (→ 05 00 24 01 20  probe (read 0x0024 ×1)): the host raised RTS instead", kSilentLine},
    {"MoreThanTheHostDid",
     "   120 ms  ← 05 00 24 01 0A 2A  reply (read 0x0024 ×1)\n",
     "   120 ms  ← 05 00 24 01 0A 2A  reply (read 0x0024 ×1)\n   120 ms  pause 600 ms\n",
     "capture line 8 (pause 600 ms): the host never came to it",
     {"probes: answered", "model 0x0A"}},
};

class ReplayPartingTest : public ::testing::TestWithParam<Parting> {};

TEST_P(ReplayPartingTest, IsCaughtAtTheCapturesLineAndTheLineGoesSilent) {
  std::string capture = kProbeAnswered;
  const std::size_t at = capture.find(GetParam().recorded);
  ASSERT_NE(at, std::string::npos);
  capture.replace(at, std::string(GetParam().recorded).size(), GetParam().changed);

  ReplayLine replay(Parsed(capture.c_str()));
  EXPECT_EQ(replay.Run("probe", kDelay), GetParam().result);
  EXPECT_EQ(replay.peer.Difference(), GetParam().difference);
}

INSTANTIATE_TEST_SUITE_P(Changes, ReplayPartingTest, ::testing::ValuesIn(kPartings),
                         [](const ::testing::TestParamInfo<Parting>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tidewren::testing
