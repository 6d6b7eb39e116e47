/*
 * Runs one command line to its end as a child process and reports its exit status and wall time.
 * RunCli prepares the arguments, environment and output redirection before it starts the clock, so
 * that work is not timed. The strings behind the pointer arrays are locals of RunCli and live
 * through the spawn. A nonzero status still comes with a wall time, so callers check ok() first.
 */
#include "cli_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace tidewren::bench {

namespace {

std::int64_t MonotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000LL + ts.tv_nsec;
}

bool StartsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// The bench's environment with XDG_DATA_HOME and TIDEWREN_TRACE replaced.
std::vector<std::string> CliEnvironment(const std::string& dataHome, const std::string& tracePath) {
  std::vector<std::string> made;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    // An inherited TIDEWREN_TRACE is dropped even when no trace is asked for, so a timed run does
    // not trace by accident.
    if (!StartsWith(*entry, "XDG_DATA_HOME=") && !StartsWith(*entry, "TIDEWREN_TRACE=")) made.emplace_back(*entry);
  }
  made.push_back("XDG_DATA_HOME=" + dataHome);
  if (!tracePath.empty()) made.push_back("TIDEWREN_TRACE=" + tracePath);
  return made;
}

// Borrows each string's buffer; adding to or changing the texts afterwards would leave the
// pointers stale.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Waits through interruptions and reaps the child. Signal 15 gives 143; a wait that fails for
// another reason gives -1.
int WaitForExit(pid_t pid) {
  int waited = 0;
  while (waitpid(pid, &waited, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(waited) ? WEXITSTATUS(waited) : 128 + WTERMSIG(waited);
}

}  // namespace

CliRun RunCli(const std::vector<std::string>& args, const std::string& dataHome, const std::string& tracePath) {
  std::vector<std::string> command = args;
  command.insert(command.begin(), TIDEWREN_CLI_EXECUTABLE);
  std::vector<std::string> environment = CliEnvironment(dataHome, tracePath);
  std::vector<char*> argv = Pointers(command);
  std::vector<char*> envp = Pointers(environment);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  CliRun run;
  const std::int64_t started = MonotonicNs();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The untouched result has status -1 and a wall time of 0.
  if (spawned != 0) return run;
  // The wait has to finish before the clock is read, or the time would cover only the start of the
  // process.
  run.status = WaitForExit(pid);
  run.wallNs = MonotonicNs() - started;
  return run;
}

std::string CliCommandText(const std::vector<std::string>& args) {
  std::string text = "tidewren-cli";
  for (const std::string& arg : args) text += " " + arg;
  return text;
}

}  // namespace tidewren::bench
