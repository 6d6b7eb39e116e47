// Emulators run on POSIX systems only: on Windows nothing is announced and
// nothing is read.
#include "ports/announce.h"

namespace tidewren::ports {

std::string AnnounceDirectory() { return {}; }
std::vector<PortAnnouncement> ReadAnnouncements() { return {}; }
std::vector<std::string> AnnouncedPorts() { return {}; }

bool Announcement::Publish(const std::string&, const std::string&, std::string& error) {
  error = "ports are not announced on this platform";
  return false;
}

void Announcement::Withdraw() {}

}  // namespace tidewren::ports
