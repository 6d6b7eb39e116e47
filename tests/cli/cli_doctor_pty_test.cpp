// `doctor --port` in real time against tidewren-sim on a pseudo-terminal:
// each fault of the emulator with the diagnosis it must give, a busy port,
// and what goes over the line (nothing without --port). The report also
// holds this machine's own findings, so the exit status is checked against
// the problems the machine has without the link.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/json_reader.h"
#include "tests/cli/processes.h"
#include "tests/support/text_lines.h"

namespace tidewren::cli::testing {
namespace {

using tidewren::testing::TextLines;

bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

JsonValue ParsedJson(const std::string& text) {
  JsonValue json;
  std::string error;
  EXPECT_TRUE(ParseJson(text, json, error)) << error << "\n" << text;
  return json;
}

class DoctorOnPty : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);  // this test's emulator alone
    ::unsetenv("TIDEWREN_PORT");
    ::unsetenv("TIDEWREN_TRACE");
  }

  // The problems this machine has without the link, while the emulator runs.
  static std::int64_t MachineProblems() {
    const ProcessResult r = RunCli({"doctor", "--json"});
    const JsonValue report = ParsedJson(r.out);
    const JsonValue* problems = report.Find("problems");
    return problems != nullptr ? problems->number : -1;
  }

  // Fails the test unless the report's lines hold each of `starts`, in this
  // order, and its last line begins with `closing`; the exit status is 1
  // unless the link is sound and the machine has no problem.
  static void ExpectReport(const ProcessResult& r, std::int64_t machineProblems, const std::vector<std::string>& starts,
                           const std::string& closing) {
    const std::vector<std::string> lines = TextLines(r.out);
    auto from = lines.begin();
    for (const std::string& start : starts) {
      from = std::find_if(from, lines.end(), [&start](const std::string& line) { return StartsWith(line, start); });
      ASSERT_NE(from, lines.end()) << "no line \"" << start << "...\" in order in:\n" << r.out;
    }
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(StartsWith(lines.back(), closing)) << lines.back();
    const bool sound = closing == "the link is sound";
    EXPECT_EQ(r.exitCode, sound && machineProblems == 0 ? 0 : 1) << r.err;
  }

  TempDir dir_;
};

struct LinkFault {
  const char* name;
  std::vector<std::string> simOptions;
  std::vector<std::string> findings;  // the link's findings, each by its start, in order
  std::string closing;                // the start of the last line

  friend void PrintTo(const LinkFault& f, std::ostream* out) { *out << f.name; }
};

class DoctorOnFaultyLink : public DoctorOnPty, public ::testing::WithParamInterface<LinkFault> {};

TEST_P(DoctorOnFaultyLink, GivesItsDiagnosis) {
  const LinkFault& c = GetParam();
  SimProcess sim(c.simOptions);
  const std::int64_t machineProblems = MachineProblems();
  ASSERT_GE(machineProblems, 0);
  const ProcessResult r = RunCli({"doctor", "--port", sim.port()});
  ExpectReport(r, machineProblems, c.findings, c.closing);
}

const std::string kAllAnswered = "ok       10 of 10 probes answered on ";
const std::string kTimed = "ok       probe exchanges took ";
const std::string kLate = "problem  probe exchanges took ";
const std::string kGekko = "ok       model code 0x0D (Gekko)";
const std::string kAgree = "ok       two reads of the plain dump (0x1E to 0x4B and 0x53 to 0x70) agree";
const std::string kNotSound = "the link is not sound: ";
const std::string kLateAnswers = kNotSound + "answers end ";

INSTANTIATE_TEST_SUITE_P(
    Table, DoctorOnFaultyLink,
    ::testing::Values(
        LinkFault{"Sound", {}, {kAllAnswered, kTimed, kGekko, kAgree}, "the link is sound"},
        LinkFault{"UnknownModel",
                  {"--model", "0x42"},
                  {kAllAnswered, kTimed, "note     model code 0x42 (unknown)", kAgree},
                  "the link is sound"},
        LinkFault{"Silent",
                  {"--silent"},
                  {"problem  0 of 4 probes answered on "},
                  kNotSound + "no byte came back to any of the 4 probes; check that the cable is plugged in"},
        LinkFault{"BadChecksum",
                  {"--bad-checksum", "3"},
                  {"problem  9 of 10 probes answered on ", kTimed, kGekko, kAgree},
                  kNotSound + "a whole answer with a wrong checksum came back to 1 probe; a garbled answer is noise "
                              "on the line or a poor contact"},
        LinkFault{"CutAnswer",
                  {"--cut-answer", "3"},
                  {"problem  9 of 10 probes answered on ", kTimed, kGekko, kAgree},
                  kNotSound + "only some bytes of an answer came back to 1 probe; an answer that breaks off"},
        LinkFault{"AwakeFromTheThirdProbe",
                  {"--answer-from-probe", "3"},
                  {"problem  8 of 10 probes answered on ", kTimed, kGekko, kAgree},
                  kNotSound + "no byte came back to 2 probes; a probe without any answer"},
        // Within the link's waits (2000 ms for an answer's first byte), so
        // every probe is answered, late.
        LinkFault{"HighLatency", {"--latency", "400"}, {kAllAnswered, kLate, kGekko, kAgree}, kLateAnswers},
        // An answer in two parts 200 ms apart ends as late as one that starts late.
        LinkFault{"Split", {"--split"}, {kAllAnswered, kLate, kGekko, kAgree}, kLateAnswers},
        // The 12th answer: the second read of the first dump, after ten probes.
        LinkFault{"GarbledRead",
                  {"--bad-checksum", "12"},
                  {kAllAnswered, kTimed, kGekko, "problem  reading the plain dump the first time: Checksum Error"},
                  kNotSound + "reading the plain dump the first time: Checksum Error; a garbled answer is noise"}),
    [](const ::testing::TestParamInfo<LinkFault>& info) { return std::string(info.param.name); });

TEST_F(DoctorOnPty, ABusyPortNamesItsHolder) {
  SimProcess sim({});
  const std::int64_t machineProblems = MachineProblems();
  const int held = ::open(sim.port().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  const ProcessResult r = RunCli({"doctor", "--port", sim.port()});
  ::close(held);
  const std::string refused = "Can't Open Com Port: " + sim.port() + ": Device or resource busy";
  ExpectReport(r, machineProblems, {"problem  " + refused, "         fix: " + sim.port() + " is held by "},
               kNotSound + refused);
  EXPECT_NE(r.out.find("(pid " + std::to_string(::getpid()) + ")"), std::string::npos) << r.out;
}

// The packet trace holds what went over the line: without --port nothing
// (TIDEWREN_PORT does not stand in for it), with it the ten probes and the
// plain dump's three reads twice, and no write.
TEST_F(DoctorOnPty, SendsOnlyProbesAndReadsAndNothingWithoutAPort) {
  SimProcess sim({});
  const std::string unused = dir_.File("unused.trace");
  ::setenv("TIDEWREN_TRACE", unused.c_str(), 1);
  ::setenv("TIDEWREN_PORT", sim.port().c_str(), 1);
  const ProcessResult without = RunCli({"doctor", "--json"});
  EXPECT_EQ(ParsedJson(without.out).Find("link"), nullptr) << without.out;
  EXPECT_FALSE(std::filesystem::exists(unused)) << "a port was opened";

  const std::string trace = dir_.File("doctor.trace");
  ::setenv("TIDEWREN_TRACE", trace.c_str(), 1);
  const ProcessResult r = RunCli({"doctor", "--port", sim.port(), "--json"});
  const JsonValue json = ParsedJson(r.out);
  const JsonValue* link = json.Find("link");
  ASSERT_NE(link, nullptr) << r.out;
  EXPECT_TRUE(link->Find("sound")->boolean) << r.out;
  EXPECT_EQ(link->Find("probes")->Find("answered")->number, 10);
  EXPECT_EQ(link->Find("model_code")->number, 0x0D);
  EXPECT_EQ(link->Find("dumps")->text, "agree");
  EXPECT_EQ(r.exitCode, json.Find("problems")->number > 0 ? 1 : 0) << r.err;

  std::vector<std::string> sent;
  for (const std::string& line : TextLines(ReadFileText(trace))) {
    const std::size_t arrow = line.find("→ ");
    if (arrow == std::string::npos) continue;
    const std::size_t what = line.find("  ", arrow);  // after the packet's bytes
    sent.push_back(line.substr(what + 2));
  }
  std::vector<std::string> expected(10, "probe (read 0x0024 ×1)");
  for (int i = 0; i < 2; ++i)
    expected.insert(expected.end(), {"read 0x001E ×32", "read 0x003E ×14", "read 0x0053 ×30"});
  EXPECT_EQ(sent, expected);
}

// Stopped in the middle of its probes, it ends that exchange at once, sends
// nothing more, tells nothing about a link it did not finish measuring, and
// exits with 128 + the signal.
TEST_F(DoctorOnPty, AStopSignalEndsTheProbesAtOnce) {
  using namespace std::chrono_literals;
  const std::string log = dir_.File("sim.log");
  SimProcess sim({"--log", "--latency", "1500"}, log);
  const std::string errors = dir_.File("errors");
  const std::string output = dir_.File("output");
  BackgroundCli cli({"doctor", "--port", sim.port()}, errors, BackgroundCli::Stdout::kFile, output);
  ASSERT_TRUE(cli.started());
  ASSERT_TRUE(WaitForText(errors, "Sending 9 more probes", 20s)) << ReadFileText(errors);
  cli.Signal(SIGINT);
  const int status = cli.Wait(30s);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGINT);
  EXPECT_NE(ReadFileText(errors).find("stopped by SIGINT; the port was closed"), std::string::npos)
      << ReadFileText(errors);
  EXPECT_EQ(ReadFileText(output).find("the link is"), std::string::npos) << ReadFileText(output);
  ASSERT_TRUE(sim.Stop());
  std::size_t probes = 0;
  for (const std::string& line : TextLines(ReadFileText(log))) probes += line.find(" in ") != std::string::npos;
  EXPECT_LE(probes, 2u) << ReadFileText(log);  // the open's, and the one the signal ended
}

}  // namespace
}  // namespace tidewren::cli::testing
