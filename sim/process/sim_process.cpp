/*
 * Starts the emulator with its standard output on a pipe, waits for its first line, and later ends
 * and reaps the process. pid_ is positive only while a child is still to be waited for; it goes to
 * -1 once that is done, so a later Stop or End sends no signal to a process number that may have
 * been reused.
 */
#include "sim/process/sim_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "sim/process/c_strings.h"

extern char** environ;

namespace tidewren::sim {


namespace {
constexpr std::chrono::seconds kPortLinePatience{10};
constexpr std::chrono::seconds kStopPatience{5};
constexpr std::chrono::milliseconds kExitPoll{10};
}  // namespace

SimProcess::SimProcess(const std::vector<std::string>& options, const std::string& errorFile) {
  int pipeFds[2];
  // Close-on-exec keeps the original pipe ends out of the child; the copy dup2 makes as its
  // standard output does not carry the flag.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  if (!errorFile.empty()) {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  const CStrings argv(CommandLine(TIDEWREN_SIM_EXECUTABLE, options));
  const int spawned = ::posix_spawn(&pid_, TIDEWREN_SIM_EXECUTABLE, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  out_ = pipeFds[0];
  if (spawned != 0) {
    // posix_spawn leaves the pid unspecified when it fails.
    pid_ = -1;
    ::close(out_);
    throw std::runtime_error("cannot start tidewren-sim");
  }
  port_ = ReadPortLine();
  if (port_.empty()) {
    End();  // no destructor runs after the constructor throws
    throw std::runtime_error("tidewren-sim did not print its port");
  }
}

SimProcess::~SimProcess() { End(); }

void SimProcess::End() {
  // Stop returns false both for a child that outlasted the wait and for one that exited with
  // another status. Only the first still has a positive pid_; with the -1 of the second, kill
  // would signal every process it may.
  if (pid_ > 0 && !Stop() && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  if (out_ >= 0) ::close(out_);
  out_ = -1;
}

bool SimProcess::Stop() {
  if (pid_ <= 0) return false;
  ::kill(pid_, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + kStopPatience;
  int status = 0;
  while (::waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kExitPoll);
  }
  pid_ = -1;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string SimProcess::ReadPortLine() {
  const auto deadline = std::chrono::steady_clock::now() + kPortLinePatience;
  std::string line;
  while (true) {
    // Worked out anew for each byte, so the ten seconds cover the whole line. It is tested before
    // poll, to which a negative timeout means no limit.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd fd{out_, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&fd, 1, static_cast<int>(left.count())) <= 0) return {};
    char c = 0;
    if (::read(out_, &c, 1) != 1) return {};
    if (c == '\n') return line;
    line += c;
  }
}

}  // namespace tidewren::sim
