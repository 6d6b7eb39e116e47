// The status echo when the reader of standard output has gone (`tidewren -v
// | head -n 1`): the failed line neither ends the program (SIGPIPE, exit
// 141) nor is followed by more.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "app/core/status_echo.h"

namespace tidewren::app {
namespace {

std::string ReadAll(int fd) {
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  return text;
}

TEST(StatusEcho, AReaderThatHasGoneStopsTheEchoAndNeverTheProgram) {
  int later[2];  // standard output once the first reader has gone, read here
  ASSERT_EQ(::pipe(later), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGPIPE, SIG_DFL);
    int gone[2];
    if (::pipe(gone) != 0 || ::dup2(gone[1], STDOUT_FILENO) < 0) ::_exit(2);
    ::close(gone[0]);  // the reader goes
    TurnStatusEchoOn();
    EchoStatus("Beginning Procedure");
    if (::dup2(later[1], STDOUT_FILENO) < 0) ::_exit(3);
    EchoStatus("Searching for Interface");
    EchoExplanation("a line\nanother");
    ::_exit(0);
  }
  ::close(later[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(ReadAll(later[0]), "") << "the echo goes on after a line failed";
  ::close(later[0]);
}

}  // namespace
}  // namespace tidewren::app
