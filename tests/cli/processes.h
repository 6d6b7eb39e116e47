// Child processes for the command-line tests: tidewren-cli run to its end
// with its output captured, and tidewren-sim serving a pseudo-terminal.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/sim/sim_process.h"
#include "tests/sim/temp_dir.h"

namespace tidewren::cli::testing {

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

// A fresh directory, removed with its contents at the end.
using sim::testing::TempDir;

// tidewren-sim saving its memory to a file; stopped (and so saved) by Stop or at the end.
class SimProcess {
 public:
  // With `errorFile`, the emulator's stderr (where --log writes) goes to that file.
  explicit SimProcess(const std::vector<std::string>& args, const std::string& errorFile = "");
  ~SimProcess();
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  const std::string& port() const { return port_; }
  // Ends the emulator with SIGTERM, which saves its image; true when it ended cleanly.
  bool Stop();

 private:
  sim::testing::SimProcess process_;
  std::string port_;
};

std::vector<std::uint8_t> ReadFileBytes(const std::string& path);
std::string ReadFileText(const std::string& path);
void WriteFileText(const std::string& path, const std::string& text);

}  // namespace tidewren::cli::testing
