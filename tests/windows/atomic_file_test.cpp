// Replacing a file on Windows: the reader sees the old contents or all of the
// new ones, a failure leaves the target as it was and no temporary behind,
// and the result is the system's error code. A device is written where it is
// and a folder is refused before any temporary is made.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/atomic_file.h"
#include "common/system_error_text.h"

namespace tidewren::common {
namespace {

namespace fs = std::filesystem;

class WindowsAtomicFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tidewren-atomic-" + std::to_string(GetCurrentProcessId()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const char* name) const { return (dir_ / name).string(); }
  static std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir_)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  fs::path dir_;
};

TEST_F(WindowsAtomicFile, WritesANewFileAndReplacesAnOldOneLeavingNothingElse) {
  const std::string path = Path("result.json");
  const std::string binary("line\r\nwith \0 and \x1A", 19);  // written as bytes, no text-mode translation
  ASSERT_EQ(WriteFileAtomically(path, "first"), 0);
  EXPECT_EQ(Contents(path), "first");
  ASSERT_EQ(WriteFileAtomically(path, binary), 0);
  EXPECT_EQ(Contents(path), binary);
  EXPECT_EQ(Entries(), std::vector<std::string>{"result.json"});
}

TEST_F(WindowsAtomicFile, AFailureGivesTheWin32CodeAndLeavesTheTargetAndNoTemporary) {
  // A folder that is not there: the temporary cannot even be made.
  EXPECT_EQ(WriteFileAtomically(Path("missing\\out.txt"), "text"), ERROR_PATH_NOT_FOUND);

  // A target that is a folder: refused.
  fs::create_directory(dir_ / "folder");
  const int overFolder = WriteFileAtomically(Path("folder"), "text");
  EXPECT_EQ(overFolder, kIsADirectory);
  EXPECT_TRUE(fs::is_directory(dir_ / "folder"));

  // A target another program holds open without sharing: the move fails.
  const std::string held = Path("held.txt");
  ASSERT_EQ(WriteFileAtomically(held, "old"), 0);
  const HANDLE holder = CreateFileA(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  const int overHeld = WriteFileAtomically(held, "new");
  CloseHandle(holder);
  EXPECT_NE(overHeld, 0);
  EXPECT_EQ(Contents(held), "old");
  EXPECT_FALSE(SystemErrorText(static_cast<unsigned>(overHeld)).empty());

  std::vector<std::string> entries = Entries();
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"folder", "held.txt"})) << "a temporary was left behind";
}

TEST_F(WindowsAtomicFile, TheNulDeviceIsWrittenWhereItIsAndAFolderIsRefusedAtOpen) {
  // Relative names resolve in the test's folder, where a temporary beside
  // "NUL" would show.
  const fs::path previous = fs::current_path();
  fs::current_path(dir_);
  OutputFile nul;
  const int opened = nul.Open("NUL");
  const bool inPlace = nul.inPlace();
  const int written = opened == 0 ? nul.Write("a result nobody keeps") : -1;
  const int committed = opened == 0 ? nul.Commit() : -1;
  fs::current_path(previous);
  EXPECT_EQ(opened, 0);
  EXPECT_TRUE(inPlace);
  EXPECT_EQ(written, 0);
  EXPECT_EQ(committed, 0);
  EXPECT_TRUE(Entries().empty()) << "a temporary was made beside NUL";

  fs::create_directory(dir_ / "folder");
  OutputFile folder;
  EXPECT_EQ(folder.Open(Path("folder")), kIsADirectory);
  EXPECT_EQ(Entries(), std::vector<std::string>{"folder"});
}

TEST_F(WindowsAtomicFile, AnUncommittedFileLeavesTheOldContentsAndNoTemporary) {
  const std::string path = Path("result.json");
  ASSERT_EQ(WriteFileAtomically(path, "old"), 0);
  {
    OutputFile file;
    ASSERT_EQ(file.Open(path), 0);
    EXPECT_EQ(Entries().size(), 2u) << "the temporary is made at Open";
    ASSERT_EQ(file.Write("new"), 0);
  }
  EXPECT_EQ(Contents(path), "old");
  EXPECT_EQ(Entries(), std::vector<std::string>{"result.json"});
}

}  // namespace
}  // namespace tidewren::common
