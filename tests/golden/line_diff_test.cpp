// The golden files' comparison: line ends that do not count, and a failure
// that says where the texts part.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/golden/line_diff.h"

namespace tidewren::testing {
namespace {

using Lines = std::vector<std::string>;

// An empty line in the middle is kept, or later line numbers would shift, while a final '\n' adds
// no empty line after it. An empty text has no lines at all.
TEST(LinesOf, DropsCarriageReturnsAndKeepsALastLineWithoutItsEnd) {
  EXPECT_EQ(LinesOf("a\r\nb\nc"), (Lines{"a", "b", "c"}));
  EXPECT_EQ(LinesOf("a\n\nb\r\n"), (Lines{"a", "", "b"}));
  EXPECT_EQ(LinesOf(""), Lines{});
}

// Two lists of lines and the complete report expected for them.
struct DifferenceCase {
  const char* name;
  Lines expected;
  Lines actual;
  std::string report;  // empty: no difference
};

// Shows a failing case by its name instead of its bytes.
void PrintTo(const DifferenceCase& c, std::ostream* out) { *out << c.name; }

class FirstDifferenceTest : public ::testing::TestWithParam<DifferenceCase> {};

// The report is compared whole, so a change to its wording must be carried into these cases, and
// into golden_file_test.cpp, which looks for a part of it.
TEST_P(FirstDifferenceTest, Reports) {
  EXPECT_EQ(FirstDifference(GetParam().expected, GetParam().actual), GetParam().report);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FirstDifferenceTest,
    ::testing::Values(
        DifferenceCase{"Same", {"a", "b"}, {"a", "b"}, ""},
        DifferenceCase{"OneLine",
                       {"a", "pause 250 ms", "c"},
                       {"a", "pause 300 ms", "c"},
                       "first difference at line 2:\n"
                       "  expected: pause 250 ms\n"
                       "  actual:   pause 300 ms\n"
                       "1 of 3 lines differ (expected 3 lines, actual 3 lines)"},
        DifferenceCase{"FirstOfSeveral",
                       {"a", "b", "c", "d"},
                       {"a", "x", "c", "y"},
                       "first difference at line 2:\n"
                       "  expected: b\n"
                       "  actual:   x\n"
                       "2 of 4 lines differ (expected 4 lines, actual 4 lines)"},
        DifferenceCase{"ActualEndsEarly",
                       {"a", "b", "c"},
                       {"a"},
                       "first difference at line 2:\n"
                       "  expected: b\n"
                       "  actual:   (no such line: it ends after line 1)\n"
                       "2 of 3 lines differ (expected 3 lines, actual 1 lines)"},
        DifferenceCase{"ActualGoesOn",
                       {},
                       {"a"},
                       "first difference at line 1:\n"
                       "  expected: (no such line: it ends after line 0)\n"
                       "  actual:   a\n"
                       "1 of 1 lines differ (expected 0 lines, actual 1 lines)"}),
    [](const ::testing::TestParamInfo<DifferenceCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tidewren::testing
