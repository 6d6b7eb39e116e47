// Golden files as the trace tests use them: line ends that do not count, a
// difference or a missing file that fails with its path, and the update mode.

#include <cstdlib>
#include <optional>
#include <string>

#include "tests/golden/golden_file.h"
#include "tests/support/environment.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_dir.h"

namespace tidewren::testing {
namespace {

// Each test starts with the update variable unset, so one that compares does not write just
// because the whole run was started in update mode. The caller's value is put back afterwards.
class GoldenFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    // The value is copied into a string because the pointer from getenv may no longer hold once
    // the environment changes.
    if (const char* value = std::getenv(kVariable)) saved_ = value;
    UnsetEnv(kVariable);
  }
  void TearDown() override {
    // An empty optional means the variable was unset, which is kept apart from one set to an empty
    // text.
    if (saved_) {
      SetEnv(kVariable, saved_->c_str());
    } else {
      UnsetEnv(kVariable);
    }
  }

  static constexpr const char* kVariable = "TIDEWREN_UPDATE_GOLDEN";
  TempDir dir_;
  // Built from dir_, so it must stay declared after it: members are initialised in the order of
  // declaration.
  std::string golden_ = dir_.File("golden.trace");
  std::optional<std::string> saved_;
};

TEST_F(GoldenFileTest, CrlfLineEndsMatchLfOnes) {
  WriteFileText(golden_, "a\r\nb\r\n");
  EXPECT_TRUE(MatchesGoldenFile("a\nb\n", golden_));
}

TEST_F(GoldenFileTest, ADifferenceFailsWithThePathAndTheLine) {
  WriteFileText(golden_, "a\npause 250 ms\n");
  const ::testing::AssertionResult result = MatchesGoldenFile("a\npause 300 ms\n", golden_);
  ASSERT_FALSE(result);
  const std::string message = result.message();
  EXPECT_NE(message.find(golden_), std::string::npos) << message;
  EXPECT_NE(message.find("first difference at line 2:\n  expected: pause 250 ms\n  actual:   pause 300 ms"),
            std::string::npos)
      << message;
  EXPECT_NE(message.find("scripts/update-golden-traces.sh"), std::string::npos) << message;
}

TEST_F(GoldenFileTest, AMissingFileFails) {
  const ::testing::AssertionResult result = MatchesGoldenFile("a\n", dir_.File("missing.trace"));
  ASSERT_FALSE(result);
  EXPECT_NE(std::string(result.message()).find("cannot read the golden file"), std::string::npos);
}

// The output has one CRLF and no end on its last line; the file must get LF after both. The match
// succeeds although the old content differed.
TEST_F(GoldenFileTest, UpdateModeWritesTheOutputWithLfEnds) {
  WriteFileText(golden_, "old\n");
  SetEnv(kVariable, "1");
  EXPECT_TRUE(MatchesGoldenFile("a\r\nb", golden_));
  EXPECT_EQ(ReadFileText(golden_), "a\nb\n");
}

// The texts differ as well, so a failure alone would prove little: the message must quote the
// value, and the file must still hold its old text.
TEST_F(GoldenFileTest, AnUnknownUpdateValueFailsAndWritesNothing) {
  WriteFileText(golden_, "old\n");
  SetEnv(kVariable, "yes");
  const ::testing::AssertionResult result = MatchesGoldenFile("new\n", golden_);
  EXPECT_FALSE(result);
  EXPECT_NE(std::string(result.message()).find("TIDEWREN_UPDATE_GOLDEN is \"yes\""), std::string::npos);
  EXPECT_EQ(ReadFileText(golden_), "old\n");
}

}  // namespace
}  // namespace tidewren::testing
