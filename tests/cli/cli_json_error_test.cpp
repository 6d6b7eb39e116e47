// tidewren-cli --json when the command fails, run for real (against
// tidewren-sim on a pseudo-terminal where a device is needed): standard
// output is one JSON document whose "error" tells the exit status, its class,
// the message and the hints that standard error tells in its own lines, which
// stay exactly as they are without --json; a result the failure interrupted
// (the dives so far) is in the same document.
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/processes.h"

namespace tidewren::cli::testing {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// What stderr says of a failure: the "tidewren-cli: " line and the "hint: " lines.
struct SaidOnStderr {
  std::string message;
  std::vector<std::string> hints;
};

SaidOnStderr ReadStderr(const std::string& err) {
  SaidOnStderr said;
  std::istringstream lines(err);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("tidewren-cli: ", 0) == 0) said.message = line.substr(14);
    if (line.rfind("hint: ", 0) == 0) said.hints.push_back(line.substr(6));
  }
  return said;
}

// Parses the whole of stdout as one JSON document; fails the test otherwise.
std::optional<json> OneDocument(const std::string& out) {
  json document = json::parse(out, nullptr, false);
  if (document.is_discarded()) {
    ADD_FAILURE() << "standard output is not one JSON document:\n" << out;
    return std::nullopt;
  }
  return document;
}

// The error member: status, class and message as stderr gives them, the hints in the same order.
void ExpectError(const json& error, int status, const std::string& className, const std::string& err) {
  const SaidOnStderr said = ReadStderr(err);
  ASSERT_TRUE(error.is_object()) << error;
  EXPECT_EQ(error.value("status", -1), status);
  EXPECT_EQ(error.value("class", ""), className);
  EXPECT_EQ(error.value("message", ""), said.message);
  ASSERT_TRUE(error.contains("hints") && error["hints"].is_array()) << error;
  EXPECT_EQ(error["hints"].get<std::vector<std::string>>(), said.hints);
}

constexpr const char* kPort = "{port}";  // stands for the emulator's port

struct FailureCase {
  const char* name;
  std::vector<std::string> sim;   // the emulator's options; empty: no emulator
  std::vector<std::string> args;  // --json is added in front
  int status;
  const char* className;
  const char* messagePart;
  int divesSoFar;  // -1: no dives beside the error
  std::vector<std::string> beside;  // without dives: the result's members beside the error
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class JsonFailure : public ::testing::TestWithParam<FailureCase> {
 protected:
  void SetUp() override {
    ::setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
    ::setenv("XDG_DATA_HOME", dir_.File("data").c_str(), 1);  // set-model's backups
  }

  // One run, with a fresh emulator where the case needs one.
  ProcessResult Run(const std::vector<std::string>& extra) {
    const FailureCase& c = GetParam();
    std::unique_ptr<SimProcess> sim;
    if (!c.sim.empty()) sim = std::make_unique<SimProcess>(c.sim);
    std::vector<std::string> args = extra;
    for (const std::string& arg : c.args) {
      if (arg == kPort) {
        args.push_back(sim->port());
      } else if (arg == "{dir}") {
        args.push_back(dir_.path());
      } else {
        args.push_back(arg);
      }
    }
    return RunCli(args);
  }

  TempDir dir_;
};

TEST_P(JsonFailure, StdoutHoldsOneDocumentWithTheErrorAndStderrIsUnchanged) {
  const FailureCase& c = GetParam();
  const ProcessResult withJson = Run({"--json"});
  const ProcessResult plain = Run({});

  EXPECT_EQ(withJson.exitCode, c.status) << withJson.err;
  EXPECT_EQ(withJson.err, plain.err) << "--json must not change what stderr says";
  EXPECT_NE(ReadStderr(withJson.err).message.find(c.messagePart), std::string::npos) << withJson.err;

  const std::optional<json> document = OneDocument(withJson.out);
  ASSERT_TRUE(document.has_value());
  ASSERT_TRUE(document->is_object() && document->contains("error")) << *document;
  ExpectError((*document)["error"], c.status, c.className, withJson.err);
  if (c.divesSoFar < 0) {
    std::vector<std::string> members;
    for (const auto& [key, value] : document->items()) {
      if (key != "error") members.push_back(key);
    }
    EXPECT_EQ(members, c.beside) << *document;
    EXPECT_EQ(plain.out, "") << "without --json the failure is not on stdout";
  } else {
    // The dives that came before the failure, as the download writes them, and the error with them.
    EXPECT_EQ(document->value("complete", true), false);
    EXPECT_EQ(document->value("count", -1), c.divesSoFar);
    ASSERT_TRUE(document->contains("dives") && (*document)["dives"].is_array());
    EXPECT_EQ((*document)["dives"].size(), static_cast<std::size_t>(c.divesSoFar));
    json withoutError = *document;
    withoutError.erase("error");
    const std::optional<json> plainDocument = OneDocument(plain.out);
    ASSERT_TRUE(plainDocument.has_value());
    EXPECT_EQ(withoutError, *plainDocument) << "the same dives as without --json";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, JsonFailure,
    ::testing::Values(
        FailureCase{"UsageFoundByTheParser", {}, {"probe", "--port"}, 2, "usage", "--port needs a value", -1, {}},
        FailureCase{"UnknownOption", {}, {"probe", "--colour", "--port", "P"}, 2, "usage", "unknown option", -1, {}},
        FailureCase{"UsageOfACommand", {}, {"read", "--port", "P", "10"}, 2, "usage", "is outside", -1, {}},
        FailureCase{"PortMissing", {}, {"probe", "--port", "/nonexistent/ttyUSB7"}, 3, "port", "/nonexistent", -1, {}},
        FailureCase{"OutputIsADirectory", {}, {"dives", "--port", "/nonexistent/ttyUSB7", "-o", "{dir}"}, 1,
                    "failed", "Is a directory", -1, {}},
        FailureCase{"InterfaceSilent", {"--silent"}, {"probe", "--port", kPort}, 4, "interface", "Not Detected", -1, {}},
        // Without a backup, whose name (its time) would differ between the two runs. What 0x24
        // holds after the write stands beside the error.
        FailureCase{"TransferModelNotKept", {"--drop-writes"}, {"set-model", "--port", kPort, "--no-backup", "vyper"}, 5,
                    "transfer", "after the write", -1, {"backup", "held", "holds", "port", "written"}},
        FailureCase{"TransferInTheSecondDive", {"--dives", "3", "--silent-in-dive", "2"}, {"dives", "--port", kPort},
                    5, "transfer", "downloading the dives", 1, {}}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// Only a --json that the command-line parser read as the option asks for the
// document: here it is the value of --port, a port name.
TEST(JsonUsage, AJsonThatIsAnOptionsValueAsksForNothing) {
  const ProcessResult r = RunCli({"probe", "--port", "--json"});
  EXPECT_EQ(r.exitCode, 3) << r.err;
  EXPECT_EQ(r.out, "");
}

// A download stopped by SIGINT: the dives so far and the stop in one document.
TEST(JsonStopped, TheDivesSoFarAndTheStopInOneDocument) {
  TempDir dir;
  ::setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
  SimProcess sim({"--dives", "20"});
  const std::string out = dir.File("stdout.json");
  const std::string err = dir.File("stderr.txt");
  // The trace on stderr shows when the first dive is in: the request for the next goes out.
  BackgroundCli cli({"--json", "-v", "dives", "--port", sim.port()}, err, BackgroundCli::Stdout::kFile, out);
  ASSERT_TRUE(cli.started());
  ASSERT_TRUE(WaitForText(err, "dive request (next)", 30s)) << ReadFileText(err);
  cli.Signal(SIGINT);
  const int status = cli.Wait(10s);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGINT);

  const std::string said = ReadFileText(err);
  const std::optional<json> document = OneDocument(ReadFileText(out));
  ASSERT_TRUE(document.has_value());
  EXPECT_EQ(document->value("complete", true), false);
  ASSERT_TRUE(document->contains("dives"));
  EXPECT_GE((*document)["dives"].size(), 1u);
  EXPECT_LT((*document)["dives"].size(), 20u);
  EXPECT_EQ(document->value("count", -1), static_cast<int>((*document)["dives"].size()));
  ASSERT_TRUE(document->contains("error"));
  const json& error = (*document)["error"];
  ExpectError(error, 128 + SIGINT, "stopped", said);
  EXPECT_EQ(error.value("signal", ""), "SIGINT");
  EXPECT_EQ(error.value("message", "").rfind("stopped by SIGINT", 0), 0u) << error;
}

}  // namespace
}  // namespace tidewren::cli::testing
