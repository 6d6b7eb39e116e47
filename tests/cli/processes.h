// Child processes for the command-line tests (POSIX only): tidewren-cli run
// to its end with its output captured. The emulator process, temporary
// directories and file contents are the ones all suites share.
#pragma once

#include <string>
#include <vector>

#include "tests/support/file_contents.h"
#include "tests/support/sim_process.h"
#include "tests/support/temp_dir.h"

namespace tidewren::cli::testing {

using tidewren::testing::ReadFileBytes;
using tidewren::testing::ReadFileText;
using tidewren::testing::SimProcess;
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

// Runs tidewren-cli with its descriptor `closed` (1 or 2) closed, as `>&-` or
// `2>&-` leave it; what it writes there is not captured.
ProcessResult RunCliWithClosed(int closed, const std::vector<std::string>& args);

}  // namespace tidewren::cli::testing
