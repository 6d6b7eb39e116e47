/*
 * Starts child processes and collects what they leave behind, in two ways. RunProgram blocks: it
 * spawns the child on three pipes, writes the input, polls both outputs until they close or the
 * time is up, then reaps the child for its exit code. BackgroundCli returns at once and keeps the
 * process id, which Wait clears after reaping and the destructor otherwise uses to kill the child.
 * WaitForText lets a test hold back until such a child has written something to its file.
 */
#include "tests/cli/processes.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "sim/process/c_strings.h"

extern char** environ;

namespace tidewren::cli::testing {

namespace {

// Limits the whole collecting of output in RunProgram, not each single poll.
constexpr int kRunLimitMs = 120'000;

// Close-on-exec keeps the pipes' original descriptors out of the child. If it inherited the write
// end of its own stdin, it would never see the end of its input.
void MakePipe(int fds[2]) {
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
}

// Spawns with the given descriptors as stdin, stdout and stderr (-1: inherit),
// then closes `closed` in the child (-1: none).
pid_t Spawn(const std::string& program, const std::vector<std::string>& args, int in, int out, int err,
            int closed) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copies dup2 makes do not carry close-on-exec, so descriptors 0 to 2 survive the exec while
  // their originals go.
  if (in >= 0) posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
  if (out >= 0) posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
  if (err >= 0) posix_spawn_file_actions_adddup2(&actions, err, STDERR_FILENO);
  // File actions run in the order they were added, so this must come last: an earlier close would
  // be undone by the dup2 onto the same descriptor.
  if (closed >= 0) posix_spawn_file_actions_addclose(&actions, closed);
  const tidewren::sim::CStrings argv(tidewren::sim::CommandLine(program, args));
  pid_t pid = -1;
  // posix_spawn does not search PATH, and it returns the error number instead of setting errno.
  const int result = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (result != 0) throw std::runtime_error("cannot start " + program);
  return pid;
}

// Reaps the child, starting again when a signal interrupts the wait. An exit with code 3 gives 3;
// a death by signal gives -1.
int WaitExit(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& input,
                         int closed) {
  int in[2], out[2], err[2];
  MakePipe(in);
  MakePipe(out);
  MakePipe(err);
  // The parent's copies of the child's ends must be closed after this. While it held a write end
  // of out or err, reading that pipe would never reach its end.
  const pid_t pid = Spawn(program, args, in[0], out[1], err[1], closed);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  // The input is small: it fits the pipe, so it is written before reading.
  // A program that ends without reading it must not kill the test with SIGPIPE.
  ::signal(SIGPIPE, SIG_IGN);
  // A failed write is passed over, since the program may rightly end without reading; its output
  // and exit code are still collected.
  if (!input.empty() && ::write(in[1], input.data(), input.size()) < 0) {
  }
  ::close(in[1]);

  ProcessResult result;
  // Both outputs are watched together: reading one to its end first could leave the child blocked
  // on the other, full pipe.
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRunLimitMs);
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Out of time: the output so far is kept, and the killed child makes WaitExit return -1.
    if (left.count() <= 0) {
      ::kill(pid, SIGKILL);
      break;
    }
    // After an interrupted poll the time left is worked out anew, so signals cannot stretch the
    // limit.
    if (::poll(fds, 2, static_cast<int>(left.count())) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      // Any event counts, not just POLLIN: a closed pipe may report only POLLHUP, and the read
      // then returns 0 and ends that stream.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        ::close(fds[i].fd);
        // poll ignores negative descriptors, and the loop after this one closes only those still
        // open.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (const pollfd& p : fds) {
    if (p.fd >= 0) ::close(p.fd);
  }
  result.exitCode = WaitExit(pid);
  return result;
}

std::string CliExecutable() { return TIDEWREN_CLI_EXECUTABLE; }

ProcessResult RunCli(const std::vector<std::string>& args, const std::string& input) {
  return RunProgram(TIDEWREN_CLI_EXECUTABLE, args, input);
}

ProcessResult RunCliWithClosed(int closed, const std::vector<std::string>& args) {
  return RunProgram(TIDEWREN_CLI_EXECUTABLE, args, "", closed);
}

BackgroundCli::BackgroundCli(const std::vector<std::string>& args, const std::string& errorFile, Stdout out,
                             const std::string& outputFile) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int pipeFds[2] = {-1, -1};
  // Both ends stay open until the spawn is done, because the child's dup2 needs the write end.
  // Once the parent closes them, the child's stdout is a pipe without a reader.
  if (out == Stdout::kClosedPipe && ::pipe2(pipeFds, O_CLOEXEC) == 0) {
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  } else if (out == Stdout::kFile) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  const tidewren::sim::CStrings argv(tidewren::sim::CommandLine(TIDEWREN_CLI_EXECUTABLE, args));
  // After a failed spawn the process id is unspecified, so it is set to -1 for started() and the
  // destructor.
  if (::posix_spawn(&pid_, TIDEWREN_CLI_EXECUTABLE, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  if (pipeFds[0] >= 0) {
    ::close(pipeFds[0]);  // nobody reads
    ::close(pipeFds[1]);
  }
}

// The guard matters: kill with -1 would signal every process the test is allowed to reach.
BackgroundCli::~BackgroundCli() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

void BackgroundCli::Signal(int signal) const { ::kill(pid_, signal); }

int BackgroundCli::Wait(std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  int status = 0;
  // The child is asked before the clock, so one that has already ended is reported even with a
  // patience of 0. On a timeout pid_ stays, and Wait can be called again.
  while (::waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Once reaped, the number may go to another process, which the destructor must not kill.
  pid_ = -1;
  return status;
}

bool WaitForText(const std::string& file, const std::string& text, std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (std::chrono::steady_clock::now() < deadline) {
    // The whole file is read again each time, so text that arrives in pieces is still found.
    if (ReadFileText(file).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

}  // namespace tidewren::cli::testing
