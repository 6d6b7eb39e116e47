// Where dump and dives put their result, in real time against tidewren-sim:
// a destination that cannot take the result is found before anything is
// sent, a download that fails or is stopped leaves the file as it was, and a
// device is written where it is, its write failure an error.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/processes.h"
#include "tests/support/unnamed_files.h"
#include "tests/support/unprivileged.h"

namespace tidewren::cli::testing {
namespace {

using namespace std::chrono_literals;

// The packets the emulator received, from its --log lines
// ("1.104 in   05 00 24 01 20  probe (read 0x0024 ×1)").
std::vector<std::string> ReceivedPackets(const std::string& log) {
  static const std::regex kReceived(R"(^\d+\.\d{3} in  .*$)");
  std::vector<std::string> packets;
  std::istringstream lines(log);
  std::string line;
  while (std::getline(lines, line)) {
    if (std::regex_match(line, kReceived)) packets.push_back(line);
  }
  return packets;
}

std::set<std::string> Entries(const std::string& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

class CliOutput : public ::testing::Test {
 protected:
  // Emulators announce their ports in a directory of this test's own, which
  // an unprivileged run of the program may enter.
  void SetUp() override {
    ::setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
    ::chmod(dir_.path().c_str(), 0755);
  }
  TempDir dir_;
};

constexpr const char* kNothingSent = "hint: nothing was sent to the dive computer\n";

// What the unprivileged child says when it cannot run the program at all.
constexpr const char* kUnreachable = "unreachable";

TEST_F(CliOutput, AResultThatCannotBeKeptFailsBeforeAnythingIsSent) {
  std::filesystem::create_directory(dir_.File("locked"));
  ::chmod(dir_.File("locked").c_str(), 0555);
  std::filesystem::create_directory(dir_.File("folder"));
  const struct {
    const char* name;
    std::vector<std::string> args;  // --port PORT follows the command
    int closed;                     // a standard descriptor closed (-1: none)
    bool unprivileged;              // as nobody when the test runs as root
    int exitCode;
    std::string err;  // all the program says; "" for a run that goes ahead
  } cases[] = {
      {"dump -o into a missing directory", {"dump", "-o", "/no/such/dir/x.json"}, -1, false, 1,
       std::string("tidewren-cli: cannot write /no/such/dir/x.json: No such file or directory\n") + kNothingSent},
      {"dives -o into an unwritable directory", {"dives", "-o", dir_.File("locked/x.json")}, -1, true, 1,
       "tidewren-cli: cannot write " + dir_.File("locked/x.json") + ": Permission denied\n" + kNothingSent},
      {"dives -o a directory", {"dives", "-o", dir_.File("folder")}, -1, false, 1,
       "tidewren-cli: cannot write " + dir_.File("folder") + ": Is a directory\n" +
           "hint: --output takes the name of a file, not of a directory\n" + kNothingSent},
      {"dump with standard output closed", {"dump"}, STDOUT_FILENO, false, 1,
       std::string("tidewren-cli: cannot write the result: standard output is closed\n") + kNothingSent},
      // The same log shows the commands of a run that goes ahead.
      {"dump -o a writable file", {"dump", "-o", dir_.File("dump.json")}, -1, false, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string log = dir_.File("traffic.log");
    SimProcess sim({"--log", "--no-announce"}, log);
    std::vector<std::string> args = c.args;
    args.insert(args.begin() + 1, {"--port", sim.port()});

    const auto start = std::chrono::steady_clock::now();
    ProcessResult r;
    if (c.unprivileged) {
      // The port is the test's own: open to all, so that only the output can stop the run.
      ::chmod(sim.port().c_str(), 0666);
      const std::optional<std::string> said = tidewren::testing::RunUnprivileged([&] {
        // A build under a home directory that is closed to others (/root)
        // cannot be run by nobody: that case is then left out, not failed.
        if (::access(TIDEWREN_CLI_EXECUTABLE, X_OK) != 0) return std::string(kUnreachable);
        const ProcessResult run = RunCli(args);
        return std::to_string(run.exitCode) + "\n" + run.err;
      });
      ASSERT_TRUE(said.has_value()) << "the unprivileged child failed";
      if (*said == kUnreachable) {
        std::cout << "left out: " << c.name << " (nobody cannot run " << TIDEWREN_CLI_EXECUTABLE << ")\n";
        continue;
      }
      const std::size_t newline = said->find('\n');
      r.exitCode = std::atoi(said->substr(0, newline).c_str());
      r.err = said->substr(newline + 1);
    } else {
      r = c.closed >= 0 ? RunCliWithClosed(c.closed, args) : RunCli(args);
    }
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(sim.Stop());  // its log is complete once it has ended

    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    const std::vector<std::string> received = ReceivedPackets(ReadFileText(log));
    if (c.err.empty()) {
      ASSERT_FALSE(received.empty()) << "the log shows no command even of a run that sends";
      EXPECT_NE(received.front().find("probe"), std::string::npos) << received.front();
    } else {
      EXPECT_EQ(r.err, c.err);
      EXPECT_TRUE(received.empty()) << "the device got " << received.size() << " packets, the first: "
                                    << (received.empty() ? "" : received.front());
      // The interface search alone takes longer than this.
      EXPECT_LT(took, 2s) << "a refused destination must not wait for the device";
    }
    EXPECT_TRUE(Entries(dir_.File("locked")).empty());
    EXPECT_TRUE(Entries(dir_.File("folder")).empty());
  }
}

// The temporary is made before the download; a dump that breaks off or is
// stopped by a signal removes it, and the file named keeps what it held. On
// a system that makes files without a name the temporary has none until the
// result is whole, so that a dump killed outright leaves nothing behind
// either; elsewhere it is named beside the file from the start.
TEST_F(CliOutput, ADumpThatFailsOrIsStoppedLeavesTheFileAsItWas) {
  const bool unnamed = tidewren::testing::UnnamedFilesWorkIn(dir_.path());
  const struct {
    const char* name;
    std::vector<std::string> simOptions;
    int signal;    // sent once the port is open (0: none)
    int exitCode;  // -1: killed by the signal
  } cases[] = {
      {"the device stops answering", {"--cut-answer", "3"}, 0, 5},
      {"stopped by SIGTERM", {"--latency", "400"}, SIGTERM, 128 + SIGTERM},
      {"stopped by SIGINT", {"--latency", "400"}, SIGINT, 128 + SIGINT},
      {"killed by SIGKILL", {"--latency", "400"}, SIGKILL, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.signal == SIGKILL && !unnamed) {
      std::cout << "left out: " << c.name << " (files without a name cannot be made here)\n";
      continue;
    }
    const std::string output = dir_.File("dump.json");
    const std::string errors = dir_.File("stderr.txt");
    WriteFileText(output, "the dump of last week\n");
    std::vector<std::string> options = c.simOptions;
    options.push_back("--no-announce");
    SimProcess sim(options);
    BackgroundCli cli({"dump", "--port", sim.port(), "--extended", "-o", output}, errors);
    ASSERT_TRUE(cli.started());
    if (c.signal != 0) {
      ASSERT_TRUE(WaitForText(errors, "Comm Opened Successfully!", 20s)) << ReadFileText(errors);
      // While the download runs: dump.json, stderr.txt and a named temporary.
      EXPECT_EQ(Entries(dir_.path()).size(), unnamed ? 2u : 3u);
      cli.Signal(c.signal);
    }
    const int status = cli.Wait(60s);
    const bool ended = c.exitCode < 0 ? WIFSIGNALED(status) && WTERMSIG(status) == c.signal
                                      : WIFEXITED(status) && WEXITSTATUS(status) == c.exitCode;
    EXPECT_TRUE(ended) << status << "\n" << ReadFileText(errors);
    EXPECT_EQ(ReadFileText(output), "the dump of last week\n");
    EXPECT_EQ(Entries(dir_.path()), (std::set<std::string>{"dump.json", "stderr.txt"}));
  }
}

// The emulator's stand-ins for /dev/stdout and /dev/full: a link of the
// test's own to /proc/self/fd/1 (what /dev/stdout is), and for root a full
// device node of its own, so that a fault that replaced them could never
// take the system's away.
std::string FullDevice(const TempDir& dir) {
  const std::string node = dir.File("full");
  if (::mknod(node.c_str(), S_IFCHR | 0666, ::makedev(1, 7)) == 0) {
    const int fd = ::open(node.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd >= 0) {
      ::close(fd);
      return node;
    }
    ::unlink(node.c_str());
  }
  return "/dev/full";
}

// A device is written where it is: standard output's pipe gets the dump by
// way of /dev/stdout, and the full device's error fails the run.
TEST_F(CliOutput, ADeviceIsWrittenWhereItIsAndItsWriteFailureFails) {
  const std::string stdoutLink = dir_.File("stdout");
  std::filesystem::create_symlink("/proc/self/fd/1", stdoutLink);
  const std::string full = FullDevice(dir_);
  const struct {
    const char* name;
    std::string output;
    int exitCode;
    bool dumpOnStdout;
    std::string message;
  } cases[] = {
      {"standard output", stdoutLink, 0, true, ""},
      {"the full device", full, 1, false, "tidewren-cli: cannot write " + full + ": No space left on device\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SimProcess sim({"--no-announce"});
    const ProcessResult r = RunCli({"dump", "--port", sim.port(), "-o", c.output});
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_EQ(r.out.find("\"format\": \"tidewren-dump\"") != std::string::npos, c.dumpOnStdout) << r.out;
    if (!c.message.empty()) {
      EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
  }
  EXPECT_EQ(std::filesystem::read_symlink(stdoutLink), "/proc/self/fd/1");
  struct stat st {};
  ASSERT_EQ(::lstat(full.c_str(), &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode) && st.st_rdev == ::makedev(1, 7)) << full << " is no longer the full device";
  const std::set<std::string> expected =
      full == "/dev/full" ? std::set<std::string>{"stdout"} : std::set<std::string>{"stdout", "full"};
  EXPECT_EQ(Entries(dir_.path()), expected);
}

}  // namespace
}  // namespace tidewren::cli::testing
