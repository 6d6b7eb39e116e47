// Every capture in captures/ replayed through the link: the job its note
// names must send exactly the recorded packets, turn the line and pause as
// recorded, and give the result that the note states.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/golden/capture.h"
#include "tests/golden/capture_note.h"
#include "tests/golden/replay_line.h"
#include "tests/support/file_contents.h"

namespace tidewren::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kCaptures(TIDEWREN_CAPTURE_DIR);

// Each capture's name, from its trace or its note: either alone is a case
// that fails.
std::vector<std::string> CaptureNames() {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(kCaptures)) {
    const fs::path& path = entry.path();
    if (path.extension() == ".trace" || path.extension() == ".md") names.insert(path.stem().string());
  }
  return {names.begin(), names.end()};
}

class CaptureReplayTest : public ::testing::TestWithParam<std::string> {
 protected:
  fs::path File(const char* extension) const { return kCaptures / (GetParam() + extension); }
};

TEST_P(CaptureReplayTest, SendsTheRecordedPacketsAndGivesTheNotedResult) {
  ASSERT_TRUE(fs::exists(File(".trace"))) << "a note without its trace";
  ASSERT_TRUE(fs::exists(File(".md"))) << "a trace without its note";
  std::string error;
  Capture capture;
  ASSERT_TRUE(ParseCapture(ReadFileText(File(".trace").string()), capture, error)) << error;
  CaptureNote note;
  ASSERT_TRUE(ReadCaptureNote(ReadFileText(File(".md").string()), note, error)) << error;

  ReplayLine replay(std::move(capture));
  EXPECT_EQ(replay.Run(note.job, note.delay), note.result);
  EXPECT_EQ(replay.peer.Difference(), "");
}

// A test's name from a capture's: letters, digits and '_' only.
std::string TestName(const ::testing::TestParamInfo<std::string>& info) {
  std::string name = info.param;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Captures, CaptureReplayTest, ::testing::ValuesIn(CaptureNames()), TestName);

}  // namespace
}  // namespace tidewren::testing
