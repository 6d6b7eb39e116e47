/*
 * Compares a test's output with its golden file or, in update mode, writes it there. The mode is
 * read from the environment at each call, so one process can use both. Both ways pass the output
 * through LinesOf, so carriage returns and a missing last line end make no difference.
 */
#include "tests/golden/golden_file.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>

#include "tests/golden/line_diff.h"

namespace tidewren::testing {

namespace {

constexpr const char* kUpdateVariable = "TIDEWREN_UPDATE_GOLDEN";
constexpr const char* kHowToUpdate = "if the change is meant, rewrite the golden files with scripts/update-golden-traces.sh";

enum class Mode { kCompare, kUpdate, kUnknown };

// Unset, empty and "0" compare, and exactly "1" updates. Anything else, such as "yes", is
// kUnknown, which fails the match instead of quietly comparing.
Mode ModeFromEnvironment() {
  const char* value = std::getenv(kUpdateVariable);
  if (value == nullptr || value[0] == '\0' || std::strcmp(value, "0") == 0) return Mode::kCompare;
  if (std::strcmp(value, "1") == 0) return Mode::kUpdate;
  return Mode::kUnknown;
}

// The lines joined with LF, whatever the line ends they came with.
std::string WithLfEnds(const std::vector<std::string>& lines) {
  // The last line gets its LF as well: "a\r\nb" comes out as "a\nb\n".
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Binary mode keeps line ends as they are on disk. An empty file is read successfully as an empty
// text.
bool ReadBinary(const std::string& path, std::string& text) {
  std::ifstream file(path, std::ios::binary);
  if (!file.is_open()) return false;
  text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return !file.bad();
}

::testing::AssertionResult Update(const std::string& actual, const std::string& path) {
  const std::string text = WithLfEnds(LinesOf(actual));
  std::string old;
  // A file that already holds these bytes is left untouched and not announced. The test is on
  // bytes, so a golden file with CRLF ends is rewritten although it would pass in compare mode.
  if (ReadBinary(path, old) && old == text) return ::testing::AssertionSuccess();
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  // Buffered text may reach the disk only at the close, so the stream is checked after it; an
  // earlier check could miss a failed write.
  file.close();
  if (!file) return ::testing::AssertionFailure() << "cannot write the golden file " << path;
  std::cout << "rewrote the golden file " << path << "\n";
  return ::testing::AssertionSuccess();
}

}  // namespace

::testing::AssertionResult MatchesGoldenFile(const std::string& actual, const std::string& path) {
  switch (ModeFromEnvironment()) {
    case Mode::kUpdate:
      return Update(actual, path);
    case Mode::kUnknown:
      // The variable cannot be null here, since an unset one gives kCompare.
      return ::testing::AssertionFailure() << kUpdateVariable << " is \"" << std::getenv(kUpdateVariable)
                                           << "\": 1 rewrites the golden files, 0 or nothing compares with them";
    case Mode::kCompare:
      break;
  }
  std::string golden;
  if (!ReadBinary(path, golden)) {
    return ::testing::AssertionFailure() << "cannot read the golden file " << path << "; " << kHowToUpdate;
  }
  const std::string difference = FirstDifference(LinesOf(golden), LinesOf(actual));
  if (difference.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the output differs from the golden file " << path << "\n"
                                       << "(expected: the golden file; actual: this run)\n"
                                       << difference << "\n" << kHowToUpdate;
}

}  // namespace tidewren::testing
