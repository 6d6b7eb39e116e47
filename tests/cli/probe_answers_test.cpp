// Telling what came back to failed probes from how long each attempt took.
#include "cli/probe_answers.h"

#include <gtest/gtest.h>

namespace tidewren::cli {
namespace {

using std::chrono::milliseconds;

struct Attempt {
  int delay;
  long receivingMs;  // time spent waiting for the answer
  ProbeAnswer expected;
};

class ProbeTiming : public ::testing::TestWithParam<Attempt> {};

// An attempt is the probe's send (wire time and delay x 5 + 30 ms), the wait
// for the answer, and the 250 ms pause after a failed probe.
TEST_P(ProbeTiming, ClassifiesTheWaitForTheAnswer) {
  const Attempt& a = GetParam();
  const long attempt = 23 + a.delay * 5 + 30 + a.receivingMs + 250;
  EXPECT_EQ(ClassifyProbe(milliseconds(attempt), a.delay), a.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProbeTiming,
    ::testing::Values(Attempt{6, 2000, ProbeAnswer::kNoByte},      // the full first-byte wait
                      Attempt{12, 2005, ProbeAnswer::kNoByte},
                      Attempt{1, 2040, ProbeAnswer::kNoByte},
                      Attempt{6, 5 + 900 + 80 * 5, ProbeAnswer::kIncomplete},  // one byte came, five missing
                      Attempt{6, 5 + 900 + 80, ProbeAnswer::kIncomplete},      // five came, one missing
                      Attempt{12, 300 + 900 + 80 * 3, ProbeAnswer::kIncomplete},
                      Attempt{6, 30, ProbeAnswer::kGarbled},  // six bytes at once, wrong checksum
                      Attempt{1, 0, ProbeAnswer::kGarbled}));

TEST(SilenceHints, SayWhetherNoByteOrSomeBytesCame) {
  const auto none = SilenceHints(std::vector<ProbeAnswer>(4, ProbeAnswer::kNoByte));
  ASSERT_EQ(none.size(), 2u);
  EXPECT_EQ(none[0], "no byte came back to any of the 4 probes");

  const auto some = SilenceHints({ProbeAnswer::kIncomplete, ProbeAnswer::kIncomplete, ProbeAnswer::kIncomplete,
                                  ProbeAnswer::kNoByte});
  ASSERT_EQ(some.size(), 2u);
  EXPECT_EQ(some[0], "only some bytes of an answer came back to 3 probes; no byte came back to 1 probe");
  EXPECT_NE(some[1].find("break off"), std::string::npos);

  const auto garbled = SilenceHints(std::vector<ProbeAnswer>(4, ProbeAnswer::kGarbled));
  EXPECT_EQ(garbled[0], "a whole answer with a wrong checksum came back to 4 probes");
  ASSERT_EQ(garbled.size(), 2u);
  EXPECT_NE(garbled[1].find("interrupted download"), std::string::npos);

  EXPECT_TRUE(SilenceHints({}).empty());
}

}  // namespace
}  // namespace tidewren::cli
