// Running emulators announce their ports in a per-user directory, so that the
// window and the command line can offer them without being told:
//   $XDG_RUNTIME_DIR/tidewren/ports/<pid>   (or /tmp/tidewren-<uid>/ports/<pid>)
// Each file holds the pseudo-terminal's path on its first line and, when the
// emulator made one, the symlink to it on the second.
//
// The directory is trusted only while it and its parent are real directories
// (not symlinks) owned by this user that nobody else can write to, so that
// another user cannot plant ports, steer the stale-entry cleanup elsewhere, or
// stall a reader with a FIFO or an endless file.
#pragma once

#include <string>
#include <vector>

namespace tidewren::ports {

struct PortAnnouncement {
  long pid = 0;
  std::string port;  // the pseudo-terminal
  std::string link;  // the symlink to it, or empty
};

// The directory of the announcements (not created by this call).
std::string AnnounceDirectory();

// Announcements of emulators still running; those whose process has gone or
// whose port no longer exists are skipped (and the files of gone processes
// removed). A directory that is not private to this user is ignored, with one
// line on stderr saying why.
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

  // Creates the directory (mode 0700) if needed, refusing one that is not
  // private to this user, and writes this process's entry into it.
  bool Publish(const std::string& port, const std::string& link, std::string& error);
  void Withdraw();
  const std::string& FilePath() const { return file_; }

 private:
  std::string file_;
  int directory_ = -1;  // the ports directory, held open so withdrawing removes the entry there
};

}  // namespace tidewren::ports
