// tidewren-cli run as a whole process against tidewren-sim, its output
// discarded, with XDG_DATA_HOME (where its backups go) set to a directory of
// the bench's own and, when asked, its packet trace appended to a file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tidewren::bench {

struct CliRun {
  std::int64_t wallNs = 0;  // from the spawn to the end of the wait
  int status = -1;          // the exit status; 128 + the signal when one ended it; -1 when it did not start

  bool ok() const { return status == 0; }
};

// Runs tidewren-cli with `args`; with `tracePath` not empty, with TIDEWREN_TRACE
// set to it (else without TIDEWREN_TRACE, whatever the bench's environment holds).
CliRun RunCli(const std::vector<std::string>& args, const std::string& dataHome, const std::string& tracePath = "");

// "tidewren-cli ARG...", for messages.
std::string CliCommandText(const std::vector<std::string>& args);

}  // namespace tidewren::bench
