// Running emulators announce their ports in a per-user directory, so that the
// window and the command line can offer them without being told:
//   $XDG_RUNTIME_DIR/tidewren/ports/<pid>   (or /tmp/tidewren-<uid>/ports/<pid>)
// Each file holds the pseudo-terminal's path on its first line and, when the
// emulator made one, the symlink to it on the second.
#pragma once

#include <string>
#include <vector>

namespace tidewren::sim {

struct PortAnnouncement {
  long pid = 0;
  std::string port;  // the pseudo-terminal
  std::string link;  // the symlink to it, or empty
};

// The directory of the announcements (not created by this call).
std::string AnnounceDirectory();

// Announcements of emulators still running; those whose process has gone or
// whose port no longer exists are skipped (and their files removed).
std::vector<PortAnnouncement> ReadAnnouncements();

// The path to offer for each live announcement: its symlink if it has one, else the port.
std::vector<std::string> AnnouncedPorts();

// This process's announcement; withdrawn when destroyed.
class Announcement {
 public:
  Announcement() = default;
  Announcement(const Announcement&) = delete;
  Announcement& operator=(const Announcement&) = delete;
  ~Announcement() { Withdraw(); }

  bool Publish(const std::string& port, const std::string& link, std::string& error);
  void Withdraw();
  const std::string& FilePath() const { return file_; }

 private:
  std::string file_;
};

}  // namespace tidewren::sim
