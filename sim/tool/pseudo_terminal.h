// A pseudo-terminal whose slave end is the emulated serial port. The emulator
// keeps a slave descriptor of its own open, so a host may close and reopen the
// port without the master seeing a hangup.
//
// That descriptor also keeps the terminal's exclusive mode (TIOCEXCL) alive
// after the host that set it has gone: a host killed before it could clear it
// would leave every later opener but root refused with EBUSY. So the slave is
// watched for opens and closes (inotify, Linux only), and when a close leaves
// no other descriptor of it open, exclusive mode is cleared.
#pragma once

#include <sys/types.h>

#include <string>

#include "sim/tool/host_line.h"

namespace tidewren::sim {

class PseudoTerminal final : public HostLine {
 public:
  PseudoTerminal() = default;
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;
  ~PseudoTerminal() override;

  // Opens the pair with both ends in raw mode; the master is non-blocking.
  bool Open(std::string& error);
  int Fd() const override { return master_; }  // the master
  const std::string& SlavePath() const { return slavePath_; }

  // Starts watching the slave for hosts opening and closing it. False with a
  // message when no watch can be made; elsewhere than on Linux there is none.
  bool WatchHosts(std::string& error);
  // Readable when hosts have opened or closed the port (then take them with
  // TakeHostOpensAndCloses); -1 without a watch.
  int HostWatchFd() const override { return watch_; }
  // Takes the opens and closes noticed so far, and clears exclusive mode when
  // a host's close has left no descriptor of the slave open but the
  // emulator's own and those opened after it. Never blocks.
  void TakeHostOpensAndCloses() override;

 private:
  // Descriptors of the slave held by other processes, as far as /proc shows
  // them (a process of another user is out of an unprivileged emulator's sight).
  int DescriptorsElsewhere() const;

  int master_ = -1;
  int slave_ = -1;
  int watch_ = -1;
  dev_t slaveFs_ = 0;      // the slave's devpts instance and device number,
  dev_t slaveDevice_ = 0;  // to tell it from a namesake in another instance
  std::string slavePath_;
};

}  // namespace tidewren::sim
