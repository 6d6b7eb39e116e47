// tidewren-cli started with stdout or stderr closed (`>&-`, `2>&-`), against
// tidewren-sim on a pseudo-terminal: the serial port must not take the freed
// descriptor, or the status texts and the result go down the line as bytes.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/processes.h"

namespace tidewren::cli::testing {
namespace {

// The meanings of the commands in the emulator's traffic log, in order. Every
// line must be a traffic line ("1.024 in   05 00 24 01 20  read ..."): text
// that is no packet, or a stored write, fails the test.
std::vector<std::string> ReceivedCommands(const std::string& log) {
  static const std::regex kTraffic(R"(^\d+\.\d{3} (in |out) (?: [0-9A-F]{2})+  (.+)$)");
  std::vector<std::string> commands;
  std::istringstream lines(log);
  std::string line;
  while (std::getline(lines, line)) {
    std::smatch match;
    if (!std::regex_match(line, match, kTraffic)) {
      ADD_FAILURE() << "not a traffic line: " << line;
      continue;
    }
    if (match[1] == "in ") commands.push_back(match[2]);
  }
  return commands;
}

class ClosedStandardDescriptor : public ::testing::Test {
 protected:
  // Emulators announce their ports in a directory of this test's own.
  void SetUp() override { ::setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1); }

  TempDir dir_;
};

TEST_F(ClosedStandardDescriptor, NothingButCommandsReachesTheDeviceAndALostResultFails) {
  const struct {
    int closed;
    const char* name;
    int exitCode;
    bool resultOnStdout;  // else "cannot write the result" on stderr
  } cases[] = {
      {STDOUT_FILENO, "stdout", 1, false},
      {STDERR_FILENO, "stderr", 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " closed");
    const std::string image = dir_.File(std::string("memory-") + c.name + ".bin");
    const std::string log = dir_.File(std::string("traffic-") + c.name + ".log");
    SimProcess sim({"--log", "--save", image}, log);
    const ProcessResult r = RunCliWithClosed(c.closed, {"read", "--port", sim.port(), "30"});
    ASSERT_TRUE(sim.Stop());

    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    if (c.resultOnStdout) {
      const std::vector<std::uint8_t> memory = ReadFileBytes(image);
      ASSERT_EQ(memory.size(), 0x10000u);
      char expected[16];
      std::snprintf(expected, sizeof expected, "0x0030: %02X\n", memory[0x30]);
      EXPECT_EQ(r.out, expected);
    } else {
      EXPECT_TRUE(r.out.empty()) << r.out;
      EXPECT_NE(r.err.find("cannot write the result"), std::string::npos) << r.err;
    }

    const std::vector<std::string> commands = ReceivedCommands(ReadFileText(log));
    ASSERT_FALSE(commands.empty());
    for (const std::string& command : commands) {
      EXPECT_TRUE(command == "probe (read 0x0024 \u00D71)" || command == "read 0x0030 \u00D71") << command;
    }
    EXPECT_EQ(commands.back(), "read 0x0030 \u00D71");
  }
}

}  // namespace
}  // namespace tidewren::cli::testing
