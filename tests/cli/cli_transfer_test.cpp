// dives, dump and restore in real time against tidewren-sim on a pseudo-terminal.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/dumps/dump_file.h"
#include "cli/dumps/image_forms.h"
#include "cli/json_reader.h"
#include "cli/values.h"
#include "tests/cli/processes.h"

namespace tidewren::cli::testing {
namespace {

class CliTransfers : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
    ::setenv("XDG_DATA_HOME", dir_.File("data").c_str(), 1);  // the backups of restore and write
  }
  std::string Image() const { return dir_.File("memory.bin"); }
  TempDir dir_;
};

// Two dives as the emulator's dive file gives them; the second spans two
// packets and has a 0x80 in its header, which ends nothing there.
constexpr const char* kDiveFile = R"(dive
header  0D 01 02 03 04 05 06 07 08 09 0A 0B 0C 0E
profile 10 11 12
trailer 21 22 23 24
dive
header  80 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D
profile 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F 20 21 22 23 24 25 26 27
trailer 31 32 33 34
earlier AA BB
)";

struct ExpectedDive {
  std::string header, profile, trailer;
  int profileLength;
};

const ExpectedDive kExpected[] = {
    {"0D0102030405060708090A0B0C0E", "101112", "21222324", 3},
    {"804142434445464748494A4B4C4D", "000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F2021222324252627",
     "31323334", 40},
};

std::string WithoutSpaces(std::string text) {
  std::erase(text, ' ');
  return text;
}

void ExpectDive(const JsonValue& dive, const ExpectedDive& expected) {
  EXPECT_EQ(dive.Find("header")->text, WithoutSpaces(expected.header));
  EXPECT_EQ(dive.Find("header_length")->number, 14);
  EXPECT_EQ(dive.Find("profile")->text, expected.profile);
  EXPECT_EQ(dive.Find("profile_length")->number, expected.profileLength);
  EXPECT_EQ(dive.Find("trailer")->text, expected.trailer);
  EXPECT_EQ(dive.Find("trailer_length")->number, 4);
}

TEST_F(CliTransfers, DivesAreWrittenAsJson) {
  WriteFileText(dir_.File("dives.txt"), kDiveFile);
  SimProcess sim({"--dive-file", dir_.File("dives.txt"), "--save", Image()});
  const std::string output = dir_.File("dives.json");
  const ProcessResult r = RunCli({"dives", "--port", sim.port(), "--output", output});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("Download Complete\n"), std::string::npos) << r.err;
  JsonValue json;
  std::string error;
  ASSERT_TRUE(ParseJson(ReadFileText(output), json, error)) << error;
  EXPECT_TRUE(json.Find("complete")->boolean);
  EXPECT_EQ(json.Find("count")->number, 2);
  const std::vector<JsonValue>& dives = json.Find("dives")->items;
  ASSERT_EQ(dives.size(), 2u);
  ExpectDive(dives[0], kExpected[0]);
  ExpectDive(dives[1], kExpected[1]);
}

TEST_F(CliTransfers, ADownloadThatBreaksOffKeepsTheDivesThatCame) {
  WriteFileText(dir_.File("dives.txt"), kDiveFile);
  SimProcess sim({"--dive-file", dir_.File("dives.txt"), "--silent-in-dive", "2", "--save", Image()});
  const ProcessResult r = RunCli({"dives", "--port", sim.port()});
  EXPECT_EQ(r.exitCode, 5);
  EXPECT_NE(r.err.find("tidewren-cli: downloading the dives: Device Timed Out"), std::string::npos) << r.err;
  JsonValue json;
  std::string error;
  ASSERT_TRUE(ParseJson(r.out, json, error)) << error << "\n" << r.out;
  EXPECT_FALSE(json.Find("complete")->boolean);
  ASSERT_EQ(json.Find("dives")->items.size(), 1u);
  ExpectDive(json.Find("dives")->items[0], kExpected[0]);
}

// What the host sent, one meaning per packet, from a packet trace
// ("  684 ms  → 05 00 1E 20 3B  read 0x001E ×32") or the emulator's log.
std::vector<std::string> Sent(const std::string& trace) {
  std::vector<std::string> packets;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t arrow = line.find("\u2192 ");
    if (arrow == std::string::npos) continue;
    const std::size_t meaning = line.find("  ", arrow);
    if (meaning != std::string::npos) packets.push_back(line.substr(meaning + 2));
  }
  return packets;
}

// The emulator's log lines of the writes it took.
std::vector<std::string> WritesLogged(const std::string& log) {
  std::vector<std::string> writes;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t at = line.find("  write 0x");
    if (at != std::string::npos) writes.push_back(line.substr(at + 2));
  }
  return writes;
}

// A memory image with a different byte at every address near the start.
std::vector<std::uint8_t> Pattern() {
  std::vector<std::uint8_t> image(0x10000);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 37 + 11);
  image[0x24] = 0x0D;
  return image;
}

TEST_F(CliTransfers, RestoreOfAnEditedDumpChangesExactlyTheEditedAddresses) {
  const std::vector<std::uint8_t> original = Pattern();
  WriteFileText(dir_.File("start.bin"), std::string(original.begin(), original.end()));
  const std::string log = dir_.File("sim.log");
  SimProcess sim({"--memory", dir_.File("start.bin"), "--save", Image(), "--log"}, log);

  const std::string dumpFile = dir_.File("dump.json");
  ProcessResult r = RunCli({"dump", "--port", sim.port(), "--extended", "--output", dumpFile});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  Dump dump;
  std::string error;
  ASSERT_TRUE(LoadDump(dumpFile, dump, error)) << error;
  ASSERT_EQ(dump.form, DumpForm::kExtended);
  for (std::uint16_t a = 0; a <= kImageLast; ++a) {
    ASSERT_EQ(ImageByte(dump.record, a), original[a]) << "dump of address " << a;
  }

  // Edit a byte of block A, the model code, and both bytes of the word at 0x5C.
  SetImageByte(dump.record, 0x05, static_cast<std::uint8_t>(original[0x05] ^ 0xFF));
  SetImageByte(dump.record, 0x24, 0x0A);
  SetWordValue(dump.record, 0x5C, static_cast<std::uint16_t>(WordValue(dump.record, 0x5C) ^ 0x0101));
  WriteFileText(dumpFile, FormatDump(dump.record, ImageForm::kExtended));

  r = RunCli({"restore", "--port", sim.port(), "--yes", dumpFile});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto line = [](std::uint16_t a, std::uint8_t before, std::uint8_t after) {
    char text[64];
    std::snprintf(text, sizeof text, "0x%02X: 0x%02X -> 0x%02X\n", a, before, after);
    return std::string(text);
  };
  EXPECT_EQ(r.out, line(0x05, original[0x05], original[0x05] ^ 0xFF) + line(0x24, 0x0D, 0x0A) +
                       line(0x5C, original[0x5C], original[0x5C] ^ 1) + line(0x5D, original[0x5D], original[0x5D] ^ 1));

  ASSERT_TRUE(sim.Stop());
  const std::vector<std::uint8_t> after = ReadFileBytes(Image());
  ASSERT_EQ(after.size(), original.size());
  std::set<std::size_t> changed;
  for (std::size_t i = 0; i < after.size(); ++i) {
    if (after[i] != original[i]) changed.insert(i);
  }
  EXPECT_EQ(changed, (std::set<std::size_t>{0x05, 0x24, 0x5C, 0x5D}));
  EXPECT_EQ(after[0x24], 0x0A);
  // 0x05 and 0x24 fit one write of 32 bytes; the word goes on its own.
  EXPECT_EQ(WritesLogged(ReadFileText(log)), (std::vector<std::string>{"write 0x0005 \u00D732", "write 0x005C \u00D72"}));
}

// One byte edited in a plain dump: restore reads what it compares, then
// writes and reads back that byte alone; the same file again writes nothing;
// undo writes the byte back the same way. write reads the bytes it backs up
// once: the model code the backup names is the probe's reading of 0x24.
TEST_F(CliTransfers, WritesTouchOnlyWhatChangesInTheFewestExchanges) {
  const std::vector<std::uint8_t> original = Pattern();
  WriteFileText(dir_.File("start.bin"), std::string(original.begin(), original.end()));
  const std::string log = dir_.File("sim.log");
  SimProcess sim({"--memory", dir_.File("start.bin"), "--save", Image(), "--log"}, log);
  const std::string dumpFile = dir_.File("dump.json");
  ASSERT_EQ(RunCli({"dump", "--port", sim.port(), "--output", dumpFile}).exitCode, 0);
  Dump dump;
  std::string error;
  ASSERT_TRUE(LoadDump(dumpFile, dump, error)) << error;
  SetImageByte(dump.record, 0x40, static_cast<std::uint8_t>(original[0x40] ^ 0xFF));
  WriteFileText(dumpFile, FormatDump(dump.record, ImageForm::kPlain));

  const std::vector<std::string> compare = {"probe (read 0x0024 \u00D71)", "read 0x001E \u00D732", "read 0x003E \u00D714",
                                            "read 0x0053 \u00D730"};
  std::vector<std::string> oneByte = compare;
  oneByte.insert(oneByte.end(), {"write-enable", "write 0x0040 \u00D71", "read 0x0040 \u00D71"});
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::string> sent;
    std::uint8_t at40;  // what the memory holds at 0x40 afterwards
  } cases[] = {
      {"restore of one changed byte", {"restore", "--port", sim.port(), "--yes", dumpFile}, oneByte,
       static_cast<std::uint8_t>(original[0x40] ^ 0xFF)},
      {"restore of nothing changed", {"restore", "--port", sim.port(), "--yes", dumpFile}, compare,
       static_cast<std::uint8_t>(original[0x40] ^ 0xFF)},
      {"undo", {"undo", "--port", sim.port(), "--yes"}, oneByte, original[0x40]},
      {"write", {"write", "--port", sim.port(), "0x40", "12", "34"},
       {"probe (read 0x0024 \u00D71)", "read 0x0040 \u00D72", "write-enable", "write 0x0040 \u00D72",
        "read 0x0040 \u00D72"},
       0x12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string trace = dir_.File(std::string(c.what) + ".trace");
    ::setenv("TIDEWREN_TRACE", trace.c_str(), 1);
    const ProcessResult r = RunCli(c.args);
    ::unsetenv("TIDEWREN_TRACE");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Sent(ReadFileText(trace)), c.sent);
    std::vector<std::uint8_t> expected = original;
    expected[0x40] = c.at40;
    if (c.at40 == 0x12) expected[0x41] = 0x34;
    EXPECT_EQ(ReadFileBytes(Image()), expected);
  }
  ASSERT_TRUE(sim.Stop());
  EXPECT_EQ(WritesLogged(ReadFileText(log)),
            (std::vector<std::string>{"write 0x0040 \u00D71", "write 0x0040 \u00D71", "write 0x0040 \u00D72"}));
}

// A dive computer that acknowledges every write and keeps its old bytes:
// write and restore read back what they wrote and fail, naming what the
// memory holds now; with --no-verify they trust the acknowledgements.
TEST_F(CliTransfers, WritesTheDeviceDidNotKeepFailUnlessVerifyingIsOff) {
  const std::vector<std::uint8_t> original = Pattern();
  WriteFileText(dir_.File("start.bin"), std::string(original.begin(), original.end()));
  SimProcess sim({"--memory", dir_.File("start.bin"), "--drop-writes"});

  ComputerData edited{};
  for (std::uint16_t a : FormAddresses(ImageForm::kPlain)) SetImageByte(edited, a, original[a]);
  SetImageByte(edited, 0x24, 0x0A);
  SetImageByte(edited, 0x40, static_cast<std::uint8_t>(original[0x40] ^ 0xFF));
  const std::string dumpFile = dir_.File("dump.json");
  WriteFileText(dumpFile, FormatDump(edited, ImageForm::kPlain));

  const auto held = [&original](std::uint16_t a, std::uint8_t written) {
    char text[64];
    std::snprintf(text, sizeof text, "0x%02X holds 0x%02X, not 0x%02X", a, original[a], written);
    return std::string(text);
  };
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::string first;   // the message names the first address that differs...
    std::string second;  // ...and the hint every one of them
  } cases[] = {
      {"write", {"write", "--port", sim.port(), "0x3F", HexByte(original[0x3F]), "12"}, held(0x40, 0x12), "the other 1 read back"},
      {"restore", {"restore", "--port", sim.port(), "--yes", dumpFile}, held(0x24, 0x0A), held(0x40, original[0x40] ^ 0xFF)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ProcessResult r = RunCli(c.args);
    EXPECT_EQ(r.exitCode, 5) << r.err;
    EXPECT_NE(r.err.find("tidewren-cli: the dive computer did not keep what was written: " + c.first), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("mix of old and new bytes"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.second), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Restored"), std::string::npos) << r.err;

    std::vector<std::string> unchecked = c.args;
    unchecked.insert(unchecked.begin() + 1, "--no-verify");
    r = RunCli(unchecked);
    EXPECT_EQ(r.exitCode, 0) << r.err;
  }
}

}  // namespace
}  // namespace tidewren::cli::testing
