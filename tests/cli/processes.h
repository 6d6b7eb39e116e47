// Child processes for the command-line tests (POSIX only): tidewren-cli run
// to its end with its output captured. The emulator process, temporary
// directories and file contents are the ones all suites share.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/file_contents.h"
#include "sim/process/sim_process.h"
#include "tests/support/temp_dir.h"

namespace tidewren::cli::testing {

using tidewren::testing::ReadFileBytes;
using tidewren::testing::ReadFileText;
using tidewren::sim::SimProcess;
using tidewren::testing::TempDir;
using tidewren::testing::WriteFileText;

struct ProcessResult {
  int exitCode = -1;  // -1 when the process did not exit normally
  std::string out;
  std::string err;
};

// Runs the program with `input` on its standard input (a pipe, so never a terminal),
// and with its descriptor `closed` closed (-1: none).
ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& input = "", int closed = -1);

ProcessResult RunCli(const std::vector<std::string>& args, const std::string& input = "");

// The path of the tidewren-cli under test.
std::string CliExecutable();

// Runs tidewren-cli with its descriptor `closed` (1 or 2) closed, as `>&-` or
// `2>&-` leave it; what it writes there is not captured.
ProcessResult RunCliWithClosed(int closed, const std::vector<std::string>& args);

// tidewren-cli running in the background, so that a signal can reach it in the
// middle of a download: stderr to a file, stdout to /dev/null, to a pipe
// whose reader has gone (the first write raises SIGPIPE) or to a file.
// Killed if it is still running when the object goes.
class BackgroundCli {
 public:
  enum class Stdout { kDevNull, kClosedPipe, kFile };

  // `outputFile`: where stdout goes with Stdout::kFile.
  BackgroundCli(const std::vector<std::string>& args, const std::string& errorFile, Stdout out = Stdout::kDevNull,
                const std::string& outputFile = "");
  ~BackgroundCli();
  BackgroundCli(const BackgroundCli&) = delete;
  BackgroundCli& operator=(const BackgroundCli&) = delete;

  bool started() const { return pid_ > 0; }
  void Signal(int signal) const;
  // The raw wait status once the program has ended, or -1 after `patience`.
  int Wait(std::chrono::milliseconds patience);

 private:
  pid_t pid_ = -1;
};

// Waits until the file holds `text`; false after `patience`.
bool WaitForText(const std::string& file, const std::string& text, std::chrono::milliseconds patience);

}  // namespace tidewren::cli::testing
