// The progress bar's escape codes reach only a terminal that takes them: a
// `dump` against tidewren-sim with standard error on a pseudo-terminal (as a
// user's terminal is) or on a pipe, under different TERM values.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/cli/processes.h"
#include "sim/process/c_strings.h"

extern char** environ;

namespace tidewren::cli::testing {
namespace {

constexpr int kRunLimitMs = 120'000;

// This process's environment with TERM set to `term`.
std::vector<std::string> EnvironmentWithTerm(const std::string& term) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, "TERM=", 5) != 0) env.emplace_back(*entry);
  }
  env.push_back("TERM=" + term);
  return env;
}

struct Captured {
  int exitCode = -1;
  std::string err;
};

// Reads `fd` until end of file, or until a pseudo-terminal's other side has
// gone (EIO), or the time is up.
void ReadAll(int fd, std::string& sink) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRunLimitMs);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      sink.append(buffer, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return;  // 0 from a pipe, EIO from a pseudo-terminal whose last user closed it
    }
  }
}

// Runs tidewren-cli with TERM=`term`, its standard error on a new
// pseudo-terminal (raw, so that what arrives is exactly what it wrote) or on
// a pipe; standard input and output are /dev/null.
Captured RunCliWithStderr(bool onTerminal, const std::string& term, const std::vector<std::string>& args) {
  int reader = -1;
  int writer = -1;
  if (onTerminal) {
    reader = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (reader < 0 || ::grantpt(reader) != 0 || ::unlockpt(reader) != 0) throw std::runtime_error("no pseudo-terminal");
    writer = ::open(::ptsname(reader), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (writer < 0) throw std::runtime_error("cannot open the pseudo-terminal's terminal side");
    termios raw{};
    ::tcgetattr(writer, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(writer, TCSANOW, &raw);
  } else {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    reader = fds[0];
    writer = fds[1];
  }
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, null, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, null, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, writer, STDERR_FILENO);
  const tidewren::sim::CStrings argv(tidewren::sim::CommandLine(TIDEWREN_CLI_EXECUTABLE, args));
  const tidewren::sim::CStrings envp(EnvironmentWithTerm(term));
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, TIDEWREN_CLI_EXECUTABLE, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(writer);
  ::close(null);
  if (spawned != 0) {
    ::close(reader);
    throw std::runtime_error("cannot start tidewren-cli");
  }

  Captured result;
  ReadAll(reader, result.err);
  ::close(reader);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

struct TerminalCase {
  const char* name;
  bool stderrOnTerminal;
  const char* term;
  bool barDrawn;  // with its "\r\033[K" redraws
};

class ProgressEscapes : public ::testing::TestWithParam<TerminalCase> {
 protected:
  void SetUp() override { ::setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1); }
  TempDir dir_;
};

TEST_P(ProgressEscapes, OnlyWhereTheTerminalTakesThem) {
  const TerminalCase& c = GetParam();
  SimProcess sim({"--save", dir_.File("memory.bin")});
  const Captured r = RunCliWithStderr(c.stderrOnTerminal, c.term, {"dump", "--port", sim.port(), "-o", dir_.File("dump.json")});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // The status texts come either way.
  EXPECT_NE(r.err.find("Comm Opened Successfully!\n"), std::string::npos) << r.err;
  if (c.barDrawn) {
    EXPECT_NE(r.err.find("\r\033[K"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("dump ["), std::string::npos) << r.err;
  } else {
    EXPECT_EQ(r.err.find('\033'), std::string::npos) << r.err;
    // Not drawn at all: no carriage returns, no bar.
    EXPECT_EQ(r.err.find('\r'), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("dump ["), std::string::npos) << r.err;
  }
  EXPECT_FALSE(ReadFileText(dir_.File("dump.json")).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProgressEscapes,
    ::testing::Values(TerminalCase{"DumbTerminal", true, "dumb", false},
                      TerminalCase{"XtermTerminal", true, "xterm", true},
                      TerminalCase{"Pipe", false, "xterm", false}),
    [](const ::testing::TestParamInfo<TerminalCase>& info) { return std::string(info.param.name); });

// A port that cannot be opened is one event: on a terminal it is told once,
// by the error line with its cause; a pipe or a file, read by a script, gets
// the link's status text as well.
TEST(FailedOpen, IsToldOnceOnATerminal) {
  TempDir dir;
  const std::string missing = dir.File("no-such-port");
  for (const bool onTerminal : {true, false}) {
    for (const char* command : {"probe", "set-model"}) {
      SCOPED_TRACE(std::string(command) + (onTerminal ? " on a terminal" : " on a pipe"));
      std::vector<std::string> args{command, "--port", missing};
      if (std::string(command) == "set-model") args.push_back("vyper");
      const Captured r = RunCliWithStderr(onTerminal, "xterm", args);
      EXPECT_EQ(r.exitCode, 3) << r.err;
      EXPECT_NE(r.err.find("tidewren-cli: Can't Open Com Port: " + missing), std::string::npos) << r.err;
      EXPECT_EQ(r.err.find("Unable to Open CommPort") != std::string::npos, !onTerminal) << r.err;
      EXPECT_NE(r.err.find("Searching for Interface"), std::string::npos) << r.err;
    }
  }
}

}  // namespace
}  // namespace tidewren::cli::testing
