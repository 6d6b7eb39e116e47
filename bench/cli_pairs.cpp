/*
 * Spawns two command lines alternately, waits for each process and keeps the wall times of the
 * successful runs. RunCliPairs builds the environment once, and TimeCli turns it and the arguments
 * into the null-terminated arrays that posix_spawn takes. Times go to the list of their own job
 * whichever ran first, so equal indices in the two lists mean the same pair. The first failed run
 * ends the series with ok still false.
 */
#include "cli_pairs.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace tidewren::bench {

namespace {

std::int64_t MonotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000LL + ts.tv_nsec;
}

// The environment with XDG_DATA_HOME replaced.
std::vector<std::string> EnvironmentWith(const std::string& dataHome) {
  std::vector<std::string> made;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    // The 14 characters compared include the equals sign, so a longer name with the same beginning
    // is kept. Dropping the old entry leaves one value for the name.
    if (std::strncmp(*entry, "XDG_DATA_HOME=", 14) != 0) made.emplace_back(*entry);
  }
  made.push_back("XDG_DATA_HOME=" + dataHome);
  return made;
}

// The pointers borrow the strings' storage, so the texts must stay alive and unchanged while the
// result is in use. The closing null marks the end of the array.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// The wall time of one run; -1 when it did not end with status 0.
std::int64_t TimeCli(std::vector<std::string> args, std::vector<std::string> environment, int& status) {
  // The program's path becomes argv[0]. It is inserted before Pointers runs, since a later
  // insertion would invalidate the pointers.
  args.insert(args.begin(), TIDEWREN_CLI_EXECUTABLE);
  std::vector<char*> argv = Pointers(args);
  std::vector<char*> envp = Pointers(environment);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const std::int64_t started = MonotonicNs();
  pid_t pid = 0;
  // posix_spawn returns an error number and does not search PATH, so the path must lead to the
  // executable itself.
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  status = -1;
  if (spawned != 0) return -1;
  int waited = 0;
  while (waitpid(pid, &waited, 0) < 0) {
    // A signal handled during the wait only interrupts it; the child still has to be waited for.
    if (errno != EINTR) return -1;
  }
  const std::int64_t took = MonotonicNs() - started;
  // An exit status is kept as it is, and a death by signal is moved above 128: signal 9 gives 137.
  status = WIFEXITED(waited) ? WEXITSTATUS(waited) : 128 + WTERMSIG(waited);
  return status == 0 ? took : -1;
}

std::string Joined(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& arg : args) text += (text.empty() ? "" : " ") + arg;
  return text;
}

}  // namespace

double PairedRuns::MedianRatio() const {
  std::vector<double> ratios;
  for (std::size_t i = 0; i < aNs.size() && i < bNs.size(); ++i) {
    ratios.push_back(static_cast<double>(aNs[i]) / static_cast<double>(bNs[i]));
  }
  // With no complete pair there is no middle element to read.
  if (ratios.empty()) return 0;
  std::sort(ratios.begin(), ratios.end());
  const std::size_t middle = ratios.size() / 2;
  return ratios.size() % 2 == 1 ? ratios[middle] : (ratios[middle - 1] + ratios[middle]) / 2;
}

PairedRuns RunCliPairs(const std::vector<std::string>& a, const std::vector<std::string>& b, int pairs,
                       const std::string& dataHome) {
  PairedRuns runs;
  const std::vector<std::string> environment = EnvironmentWith(dataHome);
  const auto run = [&](const std::vector<std::string>& args, std::vector<std::int64_t>& into) {
    int status = 0;
    const std::int64_t took = TimeCli(args, environment, status);
    if (took < 0) {
      runs.failure = "tidewren-cli " + Joined(args) + " ended with status " + std::to_string(status);
      return false;
    }
    into.push_back(took);
    return true;
  };
  for (int i = 0; i < pairs; ++i) {
    // Three pairs run as A B, B A, A B.
    const bool aFirst = i % 2 == 0;
    // The list is chosen by the same flag as the arguments, so a time cannot land under the other
    // job.
    if (!run(aFirst ? a : b, aFirst ? runs.aNs : runs.bNs)) return runs;
    if (!run(aFirst ? b : a, aFirst ? runs.bNs : runs.aNs)) return runs;
  }
  runs.ok = true;
  return runs;
}

}  // namespace tidewren::bench
