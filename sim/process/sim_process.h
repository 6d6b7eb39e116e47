// tidewren-sim as a child process of a test or the bench (POSIX only):
// started with its options, its port path read from the line it prints, ended
// with SIGTERM (on which it saves its memory image) by Stop or when the object
// goes, and killed if it does not end, so that no process is left behind.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace tidewren::sim {

class SimProcess {
 public:
  // Starts the emulator with `options`; its standard error (where --log
  // writes) goes to `errorFile` when one is given. Throws when it does not
  // start or prints no port path in time.
  explicit SimProcess(const std::vector<std::string>& options, const std::string& errorFile = "");
  ~SimProcess();
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  // The pseudo-terminal path the emulator serves.
  const std::string& port() const { return port_; }
  // Ends the emulator with SIGTERM and waits for it; true when it exited with status 0.
  bool Stop();

 private:
  std::string ReadPortLine();
  // Stops the emulator, kills it if it does not end, and closes the pipe.
  void End();

  pid_t pid_ = -1;
  int out_ = -1;  // the read end of the emulator's standard output
  std::string port_;
};

}  // namespace tidewren::sim
