// Device memory: generated contents, loading and saving images.
#include <gtest/gtest.h>

#include <filesystem>

#include "sim/memory.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_dir.h"

namespace tidewren::sim {
namespace {

using tidewren::testing::TempDir;
using tidewren::testing::WriteFileText;

// Checks that device memory can be generated from a seed, read, saved to a file and loaded back.
// Generated images serve as known contents: one seed gives the same bytes each time, so a test can
// build an image, pass it through SaveFile or LoadFile and compare Bytes() afterwards. Both calls
// return a bool and take an error string, which the failing cases expect to be filled.
TEST(Memory, GeneratedContentsDependOnlyOnTheSeedAndCarryTheModel) {
  const Memory a = Memory::Generated(11, kModelVyper);
  EXPECT_EQ(a.Bytes(), Memory::Generated(11, kModelVyper).Bytes());
  EXPECT_NE(a.Bytes(), Memory::Generated(12, kModelVyper).Bytes());
  EXPECT_EQ(a.Model(), kModelVyper);
  EXPECT_EQ(Memory::Generated(11).Model(), kModelGekko);
}

TEST(Memory, ReadsRunOnPastTheLastAddress) {
  Memory memory;
  // A two-byte read from 0xFFFF must take its second byte from 0x0000, so the address wraps.
  memory.Set(0xFFFF, 0x12);
  memory.Set(0x0000, 0x34);
  EXPECT_EQ(memory.Read(0xFFFF, 2), (std::vector<std::uint8_t>{0x12, 0x34}));
}

TEST(Memory, SavedImageLoadsBackWhole) {
  TempDir dir;
  const Memory saved = Memory::Generated(3);
  std::string error;
  ASSERT_TRUE(saved.SaveFile(dir.File("image.bin"), error)) << error;
  EXPECT_EQ(std::filesystem::file_size(dir.File("image.bin")), Memory::kSize);
  Memory loaded;
  ASSERT_TRUE(loaded.LoadFile(dir.File("image.bin"), error)) << error;
  EXPECT_EQ(loaded.Bytes(), saved.Bytes());
  EXPECT_FALSE(std::filesystem::exists(dir.File("image.bin.part")));
}

TEST(Memory, AShortFileCoversOnlyTheStartOfMemory) {
  TempDir dir;
  WriteFileText(dir.File("short.bin"), std::string("\x01\x02\x03", 3));
  Memory memory = Memory::Generated(3);
  // Address 3 is the first one the three-byte file does not reach, so its generated value must
  // survive the load.
  const std::uint8_t before = memory.At(3);
  std::string error;
  ASSERT_TRUE(memory.LoadFile(dir.File("short.bin"), error)) << error;
  EXPECT_EQ(memory.Read(0, 3), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(memory.At(3), before);
}

TEST(Memory, RefusesFilesItCannotUseAndKeepsItsContents) {
  TempDir dir;
  WriteFileText(dir.File("empty.bin"), "");
  // One byte over kSize is the smallest file that is too big.
  WriteFileText(dir.File("big.bin"), std::string(Memory::kSize + 1, '\x55'));
  const Memory original = Memory::Generated(4);
  for (const char* name : {"empty.bin", "big.bin", "missing.bin"}) {
    // A fresh copy for each file keeps one refused load from affecting the next check.
    Memory memory = original;
    std::string error;
    EXPECT_FALSE(memory.LoadFile(dir.File(name), error)) << name;
    EXPECT_FALSE(error.empty()) << name;
    EXPECT_EQ(memory.Bytes(), original.Bytes()) << name;
  }
}

TEST(Memory, SavingIntoAMissingDirectoryFails) {
  std::string error;
  EXPECT_FALSE(Memory().SaveFile("/nonexistent/dir/image.bin", error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace tidewren::sim
