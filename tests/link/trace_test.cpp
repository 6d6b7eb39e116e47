// The packet trace: what each line says about the packets, pauses and line
// direction of a real exchange with the emulated device, the failures it
// names, and a trace file that is refused.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
#include <sstream>
#include <vector>

#include "emulated_link.h"
#include "link/trace.h"
#include "sim/checksum.h"
#include "tests/support/environment.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_dir.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/unprivileged.h"
#endif

namespace tidewren::testing {
namespace {

namespace fs = std::filesystem;

std::string HexOf(const Bytes& bytes) {
  std::string out;
  char hex[4];
  for (std::uint8_t b : bytes) {
    std::snprintf(hex, sizeof hex, out.empty() ? "%02X" : " %02X", b);
    out += hex;
  }
  return out;
}

class TraceTest : public EmulatedLinkFixture {
 protected:
  void SetUp() override {
    EmulatedLinkFixture::SetUp();
    ASSERT_FALSE(dir_.path().empty());
    file_ = dir_.File("trace.log");
  }
  void TearDown() override {
    link::trace::Reset();
    UnsetEnv("TIDEWREN_TRACE");
  }

  // Turns the trace on into file_ as the variable would, for the next port open.
  void TraceTo(const fs::path& path) {
    SetEnv("TIDEWREN_TRACE", path.string().c_str());
    link::trace::Reset();
  }

  // The trace's lines without their time stamps; fails on a line that does
  // not start with one, or on time going backwards.
  std::vector<std::string> Lines() {
    static const std::regex line(R"(^ *(\d+) ms  (.+)$)");
    std::vector<std::string> out;
    std::istringstream in(ReadFileText(file_));
    long long last = 0;
    for (std::string text; std::getline(in, text);) {
      std::smatch m;
      EXPECT_TRUE(std::regex_match(text, m, line)) << text;
      if (m.empty()) continue;
      const long long ms = std::stoll(m[1]);
      EXPECT_GE(ms, last) << text;
      last = ms;
      out.push_back(m[2]);
    }
    return out;
  }

  // The emulated device's reply to a read of `count` bytes at `address`.
  Bytes ReadReply(std::uint16_t address, std::uint8_t count) {
    Bytes reply{0x05, static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address & 0xFF),
                count};
    for (std::uint8_t b : device.memory().Read(address, count)) reply.push_back(b);
    reply.push_back(sim::XorOf(reply));
    return reply;
  }

  TempDir dir_;
  std::string file_;
};

TEST_F(TraceTest, AProbeAndItsReplyWithTheLineDirectionAndThePause) {
  TraceTo(file_);
  ASSERT_TRUE(OpenPort(6));

  const std::vector<std::string> expected{
      "RTS up",
      "\u2192 05 00 24 01 20  probe (read 0x0024 \u00D71)",
      "pause 60 ms",
      "RTS down",
      "RTS down",
      "\u2190 " + HexOf(ReadReply(0x24, 1)) + "  reply (read 0x0024 \u00D71)",
  };
  EXPECT_EQ(Lines(), expected);
}

TEST_F(TraceTest, AWriteWithItsEnableAndThePausesBeforeThem) {
  ASSERT_TRUE(OpenPort(1));
  TraceTo(file_);
  link::trace::Start();
  const std::uint8_t bytes[] = {0x11, 0x22};
  ASSERT_EQ(sAPI_Write_Memory(0x30, bytes, 2), 1);

  const Bytes write{0x06, 0x00, 0x30, 0x02, 0x11, 0x22};
  Bytes sent = write;
  sent.push_back(sim::XorOf(write));
  Bytes reply{0x06, 0x00, 0x30, 0x02};
  reply.push_back(sim::XorOf(reply));
  const std::vector<std::string> expected{
      "pause 600 ms",
      "RTS up",
      "\u2192 07 A5 A2  write-enable",
      "pause 35 ms",
      "RTS down",
      "RTS down",
      "\u2190 07 A5 A2  reply (write-enable)",
      "pause 700 ms",
      "RTS up",
      "\u2192 " + HexOf(sent) + "  write 0x0030 \u00D72",
      "pause 35 ms",
      "RTS down",
      "RTS down",
      "\u2190 " + HexOf(reply) + "  reply (write 0x0030 \u00D72)",
  };
  EXPECT_EQ(Lines(), expected);
}

// What came back from the first probe, under a fault of the device.
struct FailureCase {
  const char* name;
  void (*fault)(sim::Faults&);
  std::string ending;  // how the first line with an arrow in ends
};

class TraceFailureTest : public TraceTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(TraceFailureTest, IsNamed) {
  GetParam().fault(device.faults());
  TraceTo(file_);
  OpenPort(6);
  std::string first;
  for (const std::string& line : Lines()) {
    if (line.rfind("\u2190 ", 0) == 0) {
      first = line;
      break;
    }
  }
  const std::string& ending = GetParam().ending;
  EXPECT_TRUE(first.size() >= ending.size() &&
              first.compare(first.size() - ending.size(), std::string::npos, ending) == 0)
      << first;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, TraceFailureTest,
    ::testing::Values(
        FailureCase{"BadChecksum", [](sim::Faults& f) { f.badChecksumAnswer = 1; }, "  checksum failure"},
        FailureCase{"Silent", [](sim::Faults& f) { f.silent = true; },
                    "\u2190 (nothing)  timeout / short reply (0 of 6 bytes)"},
        FailureCase{"CutShort", [](sim::Faults& f) { f.cutAnswer = 1; },
                    "  timeout / short reply (5 of 6 bytes)"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(TraceTest, OffWithoutTheVariable) {
  UnsetEnv("TIDEWREN_TRACE");
  link::trace::Reset();
  ASSERT_TRUE(OpenPort());
  EXPECT_FALSE(link::trace::On());
}

// A trace file that is a symbolic link or not a regular file is refused: no
// trace, and the link's target untouched.
TEST_F(TraceTest, RefusedTraceFiles) {
  const std::string target = dir_.File("target");
  WriteFileText(target, "keep\n");  // in binary: the same bytes on Windows
  std::vector<fs::path> refused;
#ifndef _WIN32  // the open refuses to follow a link with O_NOFOLLOW, which Windows lacks
  const fs::path link = dir_.File("planted");
  fs::create_symlink(target, link);
  refused.push_back(link);
#endif
  const fs::path directory = dir_.File("directory");
  fs::create_directory(directory);
  refused.push_back(directory);

  for (const fs::path& path : refused) {
    SCOPED_TRACE(path.string());
    TraceTo(path);
    ASSERT_TRUE(OpenPort());
    EXPECT_FALSE(link::trace::On());
    sAPI_CloseCommPort();
  }
  EXPECT_EQ(ReadFileText(target), "keep\n");
}

#ifndef _WIN32
// What `work` wrote on standard error (descriptor 2) while it ran.
std::string StandardErrorOf(const std::function<void()>& work, const std::string& file) {
  const int saved = ::dup(2);
  const int to = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (saved < 0 || to < 0) return "(standard error not captured)";
  ::dup2(to, 2);
  ::close(to);
  work();
  ::dup2(saved, 2);
  ::close(saved);
  return ReadFileText(file);
}

// A trace file reached through another user's link to a directory, planted
// in a shared sticky folder, is refused as the output files refuse it
// (whatever fs.protected_symlinks says): the writer's existing file there is
// not appended to, no new file is made there, and one line says why.
TEST_F(TraceTest, AnotherUsersDirectoryLinkInASharedFolderIsRefused) {
  if (!RunningAsRoot()) GTEST_SKIP() << "needs root to give a link to another user";
  const std::string shared = dir_.File("shared");
  ASSERT_EQ(::mkdir(shared.c_str(), 01777), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  const std::string victims = dir_.File("victims");
  ASSERT_EQ(::mkdir(victims.c_str(), 0700), 0);
  WriteFileText(victims + "/existing.log", "keep\n");
  const std::string planted = shared + "/d";
  ASSERT_EQ(::symlink(victims.c_str(), planted.c_str()), 0);
  ASSERT_EQ(::lchown(planted.c_str(), kNobody, kNobody), 0);

  for (const char* name : {"existing.log", "fresh.log"}) {
    const std::string path = planted + "/" + name;
    SCOPED_TRACE(path);
    TraceTo(path);
    const std::string said = StandardErrorOf(
        [&] {
          ASSERT_TRUE(OpenPort());
          EXPECT_FALSE(link::trace::On());
          sAPI_CloseCommPort();
        },
        dir_.File("stderr"));
    EXPECT_EQ(said, "tidewren: no packet trace: " + path + ": Permission denied\n");
  }
  EXPECT_EQ(ReadFileText(victims + "/existing.log"), "keep\n");
  EXPECT_FALSE(fs::exists(victims + "/fresh.log"));

  // The same link of the user's own is followed.
  ASSERT_EQ(::lchown(planted.c_str(), 0, 0), 0);
  TraceTo(planted + "/fresh.log");
  ASSERT_TRUE(OpenPort());
  EXPECT_TRUE(link::trace::On());
  sAPI_CloseCommPort();
  link::trace::Reset();
  EXPECT_TRUE(fs::exists(victims + "/fresh.log"));
}
#endif

}  // namespace
}  // namespace tidewren::testing
