// The packet trace of tidewren-cli against tidewren-sim: TIDEWREN_TRACE=1 and
// -v put the probe and its reply on standard error, with the same words as the
// emulator's log; without either no trace line appears; a trace file that is
// a planted symbolic link is refused and its target left alone.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "tests/cli/processes.h"

namespace tidewren::cli::testing {
namespace {

// Each test starts its own emulator, runs one or more probes and searches the captured text. The
// trace variable lives in this process's environment, so it has to be set before the command
// starts and cleared before the next run. This pattern matches only a trace line's time prefix, so
// its absence rules out a line for any packet, not just the probe's.
const std::regex kTraceLine(R"((^|\n) *\d+ ms  )");
// The last byte is the XOR of the four before it: 05 ^ 00 ^ 24 ^ 01 = 20. The time varies between
// runs and is left out, so a plain find is enough.
const std::string kProbeOut = "\u2192 05 00 24 01 20  probe (read 0x0024 \u00D71)";
const std::regex kProbeReply("\n *\\d+ ms  \u2190 05 00 24 01 [0-9A-F]{2} [0-9A-F]{2}  reply \\(read 0x0024 \u00D71\\)\n");

class CliTraceTest : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1); }
  // Runs even when a test body ends early, so a leftover variable cannot turn tracing on in the
  // next test.
  void TearDown() override { ::unsetenv("TIDEWREN_TRACE"); }

  TempDir dir_;
};

TEST_F(CliTraceTest, TheProbeAndItsReplyOnStandardError) {
  // Each row turns tracing on in one way only, which shows that either works alone.
  struct Case {
    const char* name;
    const char* variable;  // nullptr: unset
    bool option;
  };
  for (const Case& c : {Case{"variable", "1", false}, Case{"option", nullptr, true}}) {
    SCOPED_TRACE(c.name);
    if (c.variable != nullptr) ::setenv("TIDEWREN_TRACE", c.variable, 1);
    // A log per case keeps the first run's packets from satisfying the second run's checks.
    const std::string log = dir_.File(std::string("sim-") + c.name + ".log");
    SimProcess sim({"--log"}, log);
    std::vector<std::string> args{"probe", "--port", sim.port()};
    if (c.option) args.push_back("-v");
    const ProcessResult r = RunCli(args);
    ::unsetenv("TIDEWREN_TRACE");
    ASSERT_TRUE(sim.Stop());

    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find(kProbeOut + "\n"), std::string::npos) << r.err;
    EXPECT_TRUE(std::regex_search(r.err, kProbeReply)) << r.err;
    EXPECT_EQ(r.out.find(" ms  "), std::string::npos) << "the trace stays off standard output: " << r.out;
    // The emulator's log names the same packets with the same words.
    const std::string simLog = ReadFileText(log);
    EXPECT_NE(simLog.find("probe (read 0x0024 \u00D71)"), std::string::npos) << simLog;
    EXPECT_NE(simLog.find("reply (read 0x0024 \u00D71)"), std::string::npos) << simLog;
  }
}

TEST_F(CliTraceTest, NoTraceWithoutIt) {
  ::unsetenv("TIDEWREN_TRACE");
  SimProcess sim({});
  const ProcessResult r = RunCli({"probe", "--port", sim.port()});
  ASSERT_TRUE(sim.Stop());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_FALSE(std::regex_search(r.err, kTraceLine)) << r.err;
}

TEST_F(CliTraceTest, APlantedSymbolicLinkIsRefused) {
  const std::string target = dir_.File("target");
  WriteFileText(target, "keep\n");
  const std::string planted = dir_.File("trace.log");
  ASSERT_EQ(::symlink(target.c_str(), planted.c_str()), 0);

  ::setenv("TIDEWREN_TRACE", planted.c_str(), 1);
  SimProcess sim({});
  const ProcessResult r = RunCli({"probe", "--port", sim.port()});
  ::unsetenv("TIDEWREN_TRACE");
  ASSERT_TRUE(sim.Stop());

  EXPECT_EQ(r.exitCode, 0) << "the command goes on without a trace: " << r.err;
  EXPECT_NE(r.err.find("no packet trace: " + planted + ": is a symbolic link"), std::string::npos) << r.err;
  EXPECT_FALSE(std::regex_search(r.err, kTraceLine)) << r.err;
  EXPECT_EQ(ReadFileText(target), "keep\n");
}

TEST_F(CliTraceTest, ATraceFileIsAppendedToAndPrivate) {
  const std::string file = dir_.File("trace.log");
  WriteFileText(file, "earlier\n");
  ::chmod(file.c_str(), 0600);
  ::setenv("TIDEWREN_TRACE", file.c_str(), 1);
  SimProcess sim({});
  const ProcessResult r = RunCli({"probe", "--port", sim.port()});
  ::unsetenv("TIDEWREN_TRACE");
  ASSERT_TRUE(sim.Stop());

  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_FALSE(std::regex_search(r.err, kTraceLine)) << "the trace goes to the file only: " << r.err;
  const std::string text = ReadFileText(file);
  // Searching backwards from position 0 can match only at the start, so truncated or overwritten
  // text fails.
  EXPECT_EQ(text.rfind("earlier\n", 0), 0u) << text;
  EXPECT_NE(text.find(kProbeOut), std::string::npos) << text;

  const std::string fresh = dir_.File("fresh.log");
  ::setenv("TIDEWREN_TRACE", fresh.c_str(), 1);
  SimProcess sim2({});
  RunCli({"probe", "--port", sim2.port()});
  ::unsetenv("TIDEWREN_TRACE");
  struct stat info {};
  ASSERT_EQ(::stat(fresh.c_str(), &info), 0);
  // The mask drops the file type bits. This file did not exist before, so its mode comes from its
  // creation and not from a chmod here.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace tidewren::cli::testing
