// The emulator's end of the line a host talks on: a descriptor to read the
// host's bytes from and write the device's to, and optionally a watch that
// says when hosts open or close the port.
#pragma once

namespace tidewren::sim {

class HostLine {
 public:
  virtual ~HostLine() = default;
  // Non-blocking, readable and writable.
  virtual int Fd() const = 0;
  // Readable when hosts have opened or closed the port; -1 without a watch.
  virtual int HostWatchFd() const { return -1; }
  // Takes what the watch noticed. Never blocks.
  virtual void TakeHostOpensAndCloses() {}
};

}  // namespace tidewren::sim
