// Traces that cannot be replayed are refused with the line that shows why:
// the host's own side failing, more than one run in one file, an answer
// with no packet before it, and lines that are no trace's.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/golden/capture.h"

namespace tidewren::testing {
namespace {

struct Refusal {
  const char* name;
  const char* trace;
  const char* error;  // how the error begins
};

void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.name; }

const Refusal kRefusals[] = {
    {"TwoRunsInOneFile",
     "     0 ms  RTS up\n    22 ms  → 05 00 24 01 20  probe (read 0x0024 ×1)\n"
     "     0 ms  RTS up\n",
     "line 3: the time goes back (22 ms, then 0 ms)"},
    {"FailedWrite", "     0 ms  RTS up\n     0 ms  → 05 00 24 01 20  probe (read 0x0024 ×1), write failed\n",
     "line 2: the host's write failed here"},
    {"ShortWrite",
     "     0 ms  RTS up\n     0 ms  → 05 00 24 01 20  probe (read 0x0024 ×1), only 3 of 5 bytes written\n",
     "line 2: the host's write failed here"},
    {"FailedRead", "    22 ms  → 05 00 24 01 20  probe (read 0x0024 ×1)\n  2082 ms  ← (nothing)  read failed\n",
     "line 2: the host's own read failed here"},
    {"FailedTurn", "     0 ms  RTS up, failed\n", "line 1: the host could not turn the line here"},
    {"OverlongStreamPacket",
     "    22 ms  → 08 A5 AD  dive request (first)\n   300 ms  ← 08 28 01 02  stream packet too long (40)\n",
     "line 2: the trace keeps only the part of an over-long stream packet"},
    {"AnswerBeforeAnyPacket", "   120 ms  ← 05 00 24 01 0D 2D  reply (read 0x0024 ×1)\n",
     "line 1: an answer before any packet"},
    {"NoTraceLine", "     0 ms  RTS up\nSearching for Interface\n", "line 2: not a line of a packet trace"},
    {"NoPacket", "     0 ms  RTS up\n     0 ms  pause 60 ms\n", "the trace holds no packet sent by the host"},
};

class CaptureRefusalTest : public ::testing::TestWithParam<Refusal> {};

TEST_P(CaptureRefusalTest, NamesTheLine) {
  Capture capture;
  std::string error;
  EXPECT_FALSE(ParseCapture(GetParam().trace, capture, error));
  EXPECT_TRUE(error.starts_with(GetParam().error)) << error;
}

INSTANTIATE_TEST_SUITE_P(Traces, CaptureRefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tidewren::testing
