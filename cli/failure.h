// How a run of tidewren-cli ends when it fails: an exit code per class of
// failure, the message, and hints that tell the user what to do about it.
#pragma once

#include <string>
#include <vector>

namespace tidewren::cli {

enum class ExitCode : int {
  kSuccess = 0,
  kFailed = 1,     // the user said no to restore, or the result could not be written
  kUsage = 2,      // bad command line or dump file: nothing was sent
  kPort = 3,       // the serial port could not be opened or set up
  kInterface = 4,  // the port opened, but the interface did not answer
  kTransfer = 5,   // an exchange with the dive computer failed
};

struct Failure {
  ExitCode code = ExitCode::kSuccess;
  std::string message;
  std::vector<std::string> hints;

  bool failed() const { return code != ExitCode::kSuccess; }
};

inline Failure UsageFailure(std::string message) { return {ExitCode::kUsage, std::move(message), {}}; }

}  // namespace tidewren::cli
