// tidewren-cli as a program: usage errors end with exit status 2 and their
// message before any port is opened; help texts and exit statuses are shown.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "cli/dumps/dump_file.h"
#include "tests/cli/processes.h"

namespace tidewren::cli::testing {
namespace {

// Were the port opened, the link would report this and the exit status would be 3.
constexpr const char* kOpening = "Searching for Interface";
// The argument checks must finish before this path is touched. A command that got past them would
// try to open it and end with another exit status and message, so the tests need no device.
constexpr const char* kNoPort = "/nonexistent/tidewren-test-port";

// One row of the table below. The fields are filled by position, so their order matters.
struct UsageCase {
  // Becomes the last part of the gtest test name, so it must be unique in the table and made of
  // letters, digits or underscores.
  const char* name;
  std::vector<std::string> args;
  // Has to follow "tidewren-cli: " directly on standard error, but may stop early: "COUNT must be"
  // matches whatever limits the program prints after it.
  const char* message;
};

class UsageRefused : public ::testing::TestWithParam<UsageCase> {};

TEST_P(UsageRefused, BeforeAnyPortIsOpened) {
  const ProcessResult r = RunCli(GetParam().args);
  EXPECT_EQ(r.exitCode, 2);
  // The exit status alone could hide a port that was opened first and refused later; the absence
  // of the link's search message shows the order.
  EXPECT_EQ(r.err.find(kOpening), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(std::string("tidewren-cli: ") + GetParam().message), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Try 'tidewren-cli --help'."), std::string::npos);
  // A refused command leaves standard output empty, so a script reading it never takes an error
  // text for data.
  EXPECT_TRUE(r.out.empty()) << r.out;
}

// The lambda names the instances, so a failure reads
// Table/UsageRefused.BeforeAnyPortIsOpened/UnknownModel instead of ending in a number. A row meant
// to test another argument needs --port kNoPort, or the missing port could be what gets reported,
// as in the NoPort row.
INSTANTIATE_TEST_SUITE_P(
    Table, UsageRefused,
    ::testing::Values(
        UsageCase{"UnknownModel", {"set-model", "--port", kNoPort, "nautilus"}, "unknown model \"nautilus\""},
        UsageCase{"AddressOutsideWindow", {"read", "--port", kNoPort, "0x10"}, "address 0x10 is outside 0x1E to 0x70"},
        UsageCase{"AddressOutsideMemory", {"write", "--port", kNoPort, "-x", "0x10000", "1"}, "address 0x10000 is outside"},
        UsageCase{"BadHexAddress", {"read", "--port", kNoPort, "0x2G"}, "\"0x2G\" is not a hexadecimal address"},
        UsageCase{"BadHexByte", {"write", "--port", kNoPort, "0x40", "12", "xy"}, "\"xy\" is not a hexadecimal byte"},
        UsageCase{"CountTooLarge", {"read", "--port", kNoPort, "0x40", "33"}, "COUNT must be"},
        UsageCase{"DelayOutOfRange", {"probe", "--port", kNoPort, "--delay", "0"}, "the delay must be"},
        UsageCase{"NoPort", {"probe"}, "probe needs --port"}),
    [](const ::testing::TestParamInfo<UsageCase>& info) { return std::string(info.param.name); });

TEST(RestoreRefused, ABadDumpFileBeforeAnyPortIsOpened) {
  TempDir dir;
  const std::string file = dir.File("dump.json");
  WriteFileText(file, "{\"format\": \"tidewren-dump\", \"version\": 1, \"form\": \"plain\", \"memory\": {}}");
  ProcessResult r = RunCli({"restore", "--port", kNoPort, "--yes", file});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find(file + ": line 1, column 1: \"words\" is missing"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(kOpening), std::string::npos) << r.err;

  // This name was never created in the fresh directory, so the message ends in the system's own
  // text for a file that does not exist.
  r = RunCli({"restore", "--port", kNoPort, "--yes", dir.File("absent.json")});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("absent.json: No such file or directory"), std::string::npos) << r.err;
}

// A crafted file's member names and values reach the message escaped: no
// escape sequence of the file's gets to the terminal.
TEST(RestoreRefused, ControlCharactersOfTheFileAreEscapedInTheMessage) {
  TempDir dir;
  const struct {
    const char* what;
    std::string json;
  } cases[] = {
      {"member name", "{\"\\u001b]0;owned\\u0007\\u001b[2J\": 1}"},
      {"address", "{\"format\": \"tidewren-dump\", \"version\": 1, \"form\": \"plain\", "
                  "\"memory\": {\"\\u001b[2J\\u0007\": 1}, \"words\": {}}"},
      {"byte value", "{\"format\": \"tidewren-dump\", \"version\": 1, \"form\": \"plain\", "
                     "\"memory\": {\"0x24\": \"\\u001b[2J\\u009b\"}, \"words\": {}}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = dir.File("crafted.json");
    WriteFileText(file, c.json);
    const ProcessResult r = RunCli({"restore", "--port", kNoPort, "--yes", file});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\x07'), std::string::npos) << r.err;
    // C2 9B is U+009B in UTF-8, a single character that some terminals take for ESC followed by [,
    // so filtering ESC alone would miss it.
    EXPECT_EQ(r.err.find("\xc2\x9b"), std::string::npos) << r.err;
    // Every row contains ESC [2J, so this one check shows that the text was escaped and not merely
    // dropped.
    EXPECT_NE(r.err.find("\\x1B[2J"), std::string::npos) << r.err;
  }
}

TEST(RestoreRefused, WithoutYesWhenStandardInputIsNoTerminal) {
  TempDir dir;
  const std::string file = dir.File("dump.json");
  // A zeroed record still formats as a complete dump, so the refusal can't come from the file's
  // content.
  WriteFileText(file, FormatDump(ComputerData{}, ImageForm::kPlain));
  // The "y" stands ready as an answer, yet it must not count as consent: without a terminal, --yes
  // is the way to agree.
  const ProcessResult r = RunCli({"restore", "--port", kNoPort, file}, "y\n");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("standard input is not a terminal; add --yes"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(kOpening), std::string::npos) << r.err;
}

TEST(Help, NamesTheCommandsAndTheExitStatuses) {
  ProcessResult r = RunCli({"--help"});
  EXPECT_EQ(r.exitCode, 0);
  // The two spaces between number and word are part of the match, so a change to the layout of the
  // exit status list fails here.
  for (const char* text : {"set-model", "restore --port PORT FILE", "2  usage", "3  port", "4  interface", "5  transfer"}) {
    EXPECT_NE(r.out.find(text), std::string::npos) << text;
  }
  r = RunCli({"help", "read"});
  EXPECT_EQ(r.exitCode, 0);
  // rfind with position 0 can match at the start alone, so this tests that the text begins with
  // the usage line.
  EXPECT_EQ(r.out.rfind("Usage: tidewren-cli read", 0), 0u) << r.out;
  r = RunCli({"dump", "--help"});
  EXPECT_EQ(r.out.rfind("Usage: tidewren-cli dump", 0), 0u) << r.out;
}

// --version and help answer in JSON too, as every command does with --json:
// one document on standard output, the same text in it, wherever --json stands.
TEST(Help, AndTheVersionAreOneJsonDocumentWithJson) {
  // The expected texts come from running the plain command while the table is built, so a reworded
  // help text needs no change here. "command" is null where help is asked for no command in
  // particular.
  const struct {
    std::vector<std::string> args;
    nlohmann::json expected;
  } cases[] = {
      {{"--version", "--json"}, {{"program", "tidewren-cli"}, {"version", RunCli({"--version"}).out}}},
      {{"--json", "-V"}, {{"program", "tidewren-cli"}, {"version", RunCli({"-V"}).out}}},
      {{"help", "--json"}, {{"command", nullptr}, {"help", RunCli({"--help"}).out}}},
      {{"--json", "help", "read"}, {{"command", "read"}, {"help", RunCli({"help", "read"}).out}}},
      {{"dump", "--help", "--json"}, {{"command", "dump"}, {"help", RunCli({"dump", "--help"}).out}}},
  };
  for (const auto& c : cases) {
    const ProcessResult r = RunCli(c.args);
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    nlohmann::json expected = c.expected;
    if (expected.contains("version")) {  // the plain answer is "tidewren-cli VERSION\n"
      const std::string plain = expected["version"];
      // Cuts out the version between the space and the final newline. For "tidewren-cli 1.2\n" the
      // space is at 12 and the size is 17, so substr(13, 3) gives "1.2".
      expected["version"] = plain.substr(plain.find(' ') + 1, plain.size() - plain.find(' ') - 2);
    }
    // With exceptions off, text that doesn't parse gives a discarded value, which equals no
    // expected document, so the test fails with the output shown instead of throwing. Text after
    // the first document is a parse error too, which is what holds the output to one document.
    EXPECT_EQ(nlohmann::json::parse(r.out, nullptr, false), expected) << r.out;
  }
}

}  // namespace
}  // namespace tidewren::cli::testing
