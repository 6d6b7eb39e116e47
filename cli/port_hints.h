// Hints for a serial port that could not be opened, by the system's error:
// permission denied names the group that owns the device, busy names the
// likely holders, a missing port lists the ports that are there.
#pragma once

#include <string>
#include <vector>

namespace tidewren::cli {

std::vector<std::string> PortHints(const std::string& port, int systemError);

// Processes that have the device open, as "name (pid N)"; only those this user
// may look at.
std::vector<std::string> PortHolders(const std::string& port);

}  // namespace tidewren::cli
