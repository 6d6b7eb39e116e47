// The folders the doctor reads on a POSIX system. The program passes the
// system's own (the defaults); tests pass folders of a fake tree. Nothing
// from outside the program (environment, command line) sets them.
#pragma once

#include <string>

namespace tidewren::doctor {

struct SystemRoots {
  std::string sys = "/sys";
  std::string dev = "/dev";
  std::string run = "/run";
  std::string etc = "/etc";
  std::string usrLib = "/usr/lib";
  std::string proc = "/proc";
};

// `path` moved under `root` when it lies below `top`: "/dev/ttyUSB0" with top
// "/dev" and root "/tmp/t/dev" gives "/tmp/t/dev/ttyUSB0". Other paths are
// given back as they are.
std::string InRoot(const std::string& root, const std::string& top, const std::string& path);

}  // namespace tidewren::doctor
