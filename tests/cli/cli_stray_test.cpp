// dump and restore in real time against a tidewren-sim that sends a stray
// byte after every memory reply. The memory is chosen so that a reply shifted
// by the stray byte still has a right checksum: only the link's discards and
// its check of the reply's header keep wrong bytes from passing as good. A run
// may fail, but what it reports as done must be exactly right.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/dumps/dump_file.h"
#include "cli/dumps/image_forms.h"
#include "tests/cli/processes.h"

namespace tidewren::cli::testing {
namespace {

struct Block {
  std::uint16_t address;
  std::uint8_t count;
};
// The reads of a plain dump.
constexpr Block kPlainBlocks[] = {{30, 14}, {44, 32}, {83, 30}};

// 256 bytes of memory whose blocks end in z, stray, where z is the XOR of the
// reply's header and the block's bytes before it. Every read reply then ends
// in a checksum equal to the stray value, and a reply read one byte late
// (behind a stray byte) or two bytes late (behind the previous reply's
// checksum and its stray byte) still passes its checksum.
std::vector<std::uint8_t> ImageFittingStray(std::uint8_t stray) {
  std::vector<std::uint8_t> image(256);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 7 + 3);
  for (const Block& b : kPlainBlocks) {
    std::uint8_t z = 0x05 ^ static_cast<std::uint8_t>(b.address >> 8) ^ static_cast<std::uint8_t>(b.address) ^ b.count;
    for (int i = 0; i + 2 < b.count; ++i) z ^= image[b.address + i];
    image[b.address + b.count - 2] = z;
    image[b.address + b.count - 1] = stray;
  }
  return image;
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  ASSERT_EQ(std::fclose(f), 0);
}

ComputerData RecordOf(const std::vector<std::uint8_t>& image) {
  ComputerData record{};
  for (std::uint16_t a : FormAddresses(ImageForm::kPlain)) SetImageByte(record, a, image[a]);
  return record;
}

// Addresses of the plain form where the dump differs from the image.
std::vector<std::uint16_t> Differences(const ComputerData& dumped, const std::vector<std::uint8_t>& image) {
  std::vector<std::uint16_t> differ;
  for (std::uint16_t a : FormAddresses(ImageForm::kPlain)) {
    if (ImageByte(dumped, a) != image[a]) differ.push_back(a);
  }
  return differ;
}

class CliStrayBytes : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    ::setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
    ::setenv("XDG_DATA_HOME", dir_.File("data").c_str(), 1);  // restore's backups
  }
  TempDir dir_;
};

TEST_P(CliStrayBytes, ADumpIsExactOrFailsAndARestoreWritesOnlyWhatItShould) {
  const auto stray = static_cast<std::uint8_t>(GetParam());
  const std::vector<std::uint8_t> image = ImageFittingStray(stray);
  const std::string imageFile = dir_.File("memory.bin");
  const std::string saved = dir_.File("saved.bin");
  WriteBytes(imageFile, image);
  SimProcess sim({"--memory", imageFile, "--save", saved, "--stray", "1", "--stray-value", std::to_string(stray)});

  const std::string dumpFile = dir_.File("dump.json");
  const ProcessResult dump = RunCli({"dump", "--port", sim.port(), "--output", dumpFile});
  if (dump.exitCode == 0) {
    Dump dumped;
    std::string error;
    ASSERT_TRUE(LoadDump(dumpFile, dumped, error)) << error;
    EXPECT_EQ(Differences(dumped.record, image), std::vector<std::uint16_t>{}) << "a dump reported as good is exact";
  } else {
    EXPECT_NE(dump.exitCode, -1) << dump.err;
  }

  // Restore a dump that changes one byte: afterwards the device holds either
  // the image as it was (the restore failed before writing) or the image with
  // that one byte changed, never any other byte.
  std::vector<std::uint8_t> wanted = image;
  wanted[0x40] ^= 0xFF;
  const std::string restoreFile = dir_.File("restore.json");
  WriteFileText(restoreFile, FormatDump(RecordOf(wanted), ImageForm::kPlain));
  const ProcessResult restore = RunCli({"restore", "--yes", "--port", sim.port(), restoreFile});
  ASSERT_TRUE(sim.Stop());
  const std::vector<std::uint8_t> after = ReadFileBytes(saved);
  ASSERT_GE(after.size(), image.size());
  const std::vector<std::uint8_t> held(after.begin(), after.begin() + static_cast<std::ptrdiff_t>(image.size()));
  if (restore.exitCode == 0) {
    EXPECT_EQ(held, wanted) << restore.err;
  } else {
    EXPECT_TRUE(held == image || held == wanted) << "a failed restore changed other bytes:\n" << restore.err;
  }
}

// Each value with an image made to fit it: a plain one, one that looks like
// a read reply's first byte, and the emulator's default.
INSTANTIATE_TEST_SUITE_P(StrayValues, CliStrayBytes, ::testing::Values(0x09, 0x05, 0xEE),
                         [](const ::testing::TestParamInfo<int>& info) {
                           char name[8];
                           std::snprintf(name, sizeof name, "x%02X", info.param);
                           return std::string(name);
                         });

// A dive computer that keeps nothing but sends, unasked, the reply a read
// of the written byte would get had it kept it, 650 ms after its write reply:
// on a pseudo-terminal that reply is waiting, ahead of the real one, when the
// read-back's reply is read. set-model never says "Finished", and the model
// code stays.
class CliUnrequestedReply : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
    ::setenv("XDG_DATA_HOME", dir_.File("data").c_str(), 1);
  }
  TempDir dir_;
};

TEST_F(CliUnrequestedReply, IsNeverTakenForTheReadBack) {
  SimProcess sim({"--drop-writes", "--unrequested-reply", "650"});
  const ProcessResult r = RunCli({"set-model", "--port", sim.port(), "vyper"});
  EXPECT_EQ(r.exitCode, 5) << r.err;
  EXPECT_EQ(r.err.find("Finished"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("tidewren-cli: "), std::string::npos) << r.err;
  const ProcessResult probe = RunCli({"probe", "--port", sim.port()});
  EXPECT_EQ(probe.out, "Gekko\n") << probe.err;
  ASSERT_TRUE(sim.Stop());
}

}  // namespace
}  // namespace tidewren::cli::testing
