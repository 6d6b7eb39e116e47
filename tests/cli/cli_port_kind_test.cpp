// tidewren-cli given a path that is no serial port: it fails at once, before
// the link opens anything, with exit status 3 and what the path is instead.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/cli/processes.h"

namespace tidewren::cli::testing {
namespace {

// Were the port opened, the link would report this first.
constexpr const char* kOpening = "Searching for Interface";

TEST(NotASerialPort, FailsAtOnceWithExitStatus3) {
  TempDir dir;
  const std::string file = dir.File("capture.bin");
  WriteFileText(file, "not a port");
  const struct {
    std::string port;
    std::string what;
  } cases[] = {
      {"/dev/ptmx", "the multiplexer that hands out new pseudo-terminals"},  // would probe for 9 s
      {"/dev/tty", "the opening process's own terminal"},
      {file, "a regular file"},
      {dir.path(), "a directory"},
  };
  for (const auto& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    const ProcessResult r = RunCli({"probe", "--port", c.port});
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(r.exitCode, 3) << c.port << "\n" << r.err;
    EXPECT_LT(took, std::chrono::seconds(1)) << c.port;
    EXPECT_NE(r.err.find("tidewren-cli: " + c.port + " is not a serial port (" + c.what + ")\n"), std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find(kOpening), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
  }
}

}  // namespace
}  // namespace tidewren::cli::testing
