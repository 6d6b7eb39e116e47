// Golden files: texts checked in beside the tests that a test's output must
// equal line for line. With TIDEWREN_UPDATE_GOLDEN=1 in the environment the
// output is written over the golden file instead, to change it on purpose
// (scripts/update-golden-traces.sh).
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace tidewren::testing {

// Success when `actual` has the lines of the golden file at `path` (line ends
// LF or CRLF alike), or when it has just been written there in update mode.
// A failure says where the two first part, with both versions of that line.
::testing::AssertionResult MatchesGoldenFile(const std::string& actual, const std::string& path);

}  // namespace tidewren::testing
