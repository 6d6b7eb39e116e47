// A pseudo-terminal whose slave end is the emulated serial port. The emulator
// keeps a slave descriptor of its own open, so a host may close and reopen the
// port without the master seeing a hangup.
#pragma once

#include <string>

namespace tidewren::sim {

class PseudoTerminal {
 public:
  PseudoTerminal() = default;
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;
  ~PseudoTerminal();

  // Opens the pair with both ends in raw mode; the master is non-blocking.
  bool Open(std::string& error);
  int MasterFd() const { return master_; }
  const std::string& SlavePath() const { return slavePath_; }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string slavePath_;
};

}  // namespace tidewren::sim
