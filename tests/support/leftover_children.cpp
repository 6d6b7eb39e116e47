// Every test that starts a process must have ended and reaped it by the end
// of the test: a test whose child outlives it fails, naming the child, and the
// child is ended so that it cannot disturb the tests after it. Processes that
// were already there when the test began (a suite's shared emulator) are left
// to the suite. Registered with GoogleTest when the program starts; linked
// whole into every test program that links tidewren_test_posix.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tidewren::testing {
namespace {

// The children of every thread of this process (Linux's /proc/self/task/*/children).
std::vector<pid_t> Children() {
  std::vector<pid_t> children;
  DIR* tasks = ::opendir("/proc/self/task");
  if (tasks == nullptr) return children;
  while (const dirent* task = ::readdir(tasks)) {
    if (task->d_name[0] == '.') continue;
    std::ifstream file(std::string("/proc/self/task/") + task->d_name + "/children");
    pid_t pid = 0;
    while (file >> pid) children.push_back(pid);
  }
  ::closedir(tasks);
  std::sort(children.begin(), children.end());
  children.erase(std::unique(children.begin(), children.end()), children.end());
  return children;
}

std::string Describe(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline");
  std::string cmdline((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::replace(cmdline.begin(), cmdline.end(), '\0', ' ');
  std::ostringstream text;
  text << pid << " (" << (cmdline.empty() ? std::string("ended, not reaped") : cmdline) << ")";
  return text.str();
}

class LeftoverChildren final : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override { before_ = Children(); }

  // Runs before the result is printed (end events go to listeners in reverse
  // order), so that the failure counts for this test.
  void OnTestEnd(const ::testing::TestInfo&) override {
    for (const pid_t pid : Children()) {
      if (std::binary_search(before_.begin(), before_.end(), pid)) continue;
      ADD_FAILURE() << "the test left its child process " << Describe(pid) << " behind";
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }

 private:
  std::vector<pid_t> before_;
};

const bool kRegistered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new LeftoverChildren);
  return true;
}();

}  // namespace
}  // namespace tidewren::testing
