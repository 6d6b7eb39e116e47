/*
 * Splits texts into lines and reports where two lists of lines part. Lines are compared by
 * position, with no realignment, so one inserted line can make all those after it count as
 * different.
 */
#include "tests/golden/line_diff.h"

#include <algorithm>

namespace tidewren::testing {

// A '\r' is dropped wherever it stands, not just before '\n'. An empty text gives no lines, while
// "\n" gives one empty line.
std::vector<std::string> LinesOf(std::string_view text) {
  std::vector<std::string> lines;
  std::string line;
  for (const char c : text) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else if (c != '\r') {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);  // a last line without its '\n'
  return lines;
}

namespace {

// One side's version of line `index`, or where that side ended.
std::string Version(const std::vector<std::string>& lines, std::size_t index) {
  if (index < lines.size()) return lines[index];
  return "(no such line: it ends after line " + std::to_string(lines.size()) + ")";
}

}  // namespace

std::string FirstDifference(const std::vector<std::string>& expected, const std::vector<std::string>& actual) {
  const std::size_t longer = std::max(expected.size(), actual.size());
  std::size_t first = longer;
  std::size_t differing = 0;
  for (std::size_t i = 0; i < longer; ++i) {
    // The two size checks must come first: they keep the indexing within both lists.
    const bool same = i < expected.size() && i < actual.size() && expected[i] == actual[i];
    if (same) continue;
    if (differing == 0) first = i;
    ++differing;
  }
  if (differing == 0) return {};
  return "first difference at line " + std::to_string(first + 1) + ":\n" +
         "  expected: " + Version(expected, first) + "\n" +
         "  actual:   " + Version(actual, first) + "\n" +
         std::to_string(differing) + " of " + std::to_string(longer) + " lines differ (expected " +
         std::to_string(expected.size()) + " lines, actual " + std::to_string(actual.size()) + " lines)";
}

}  // namespace tidewren::testing
