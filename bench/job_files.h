// The files the tidewren-cli jobs work with, in a temporary directory of the
// bench's own that serves as their XDG_DATA_HOME: their backups (under
// tidewren/backups/), the dump files and the packet traces.
#pragma once

#include <cstdint>
#include <string>

namespace tidewren::bench {

class JobDirectory {
 public:
  // Makes the directory; path() is empty when that failed.
  JobDirectory();
  // Removes it with everything in it.
  ~JobDirectory();
  JobDirectory(const JobDirectory&) = delete;
  JobDirectory& operator=(const JobDirectory&) = delete;

  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

  // The name of the newest backup that tidewren-cli `command` made (names
  // begin with the time they were made), or "" when there is none.
  std::string NewestBackupBy(const std::string& command) const;

 private:
  std::string path_;
};

// Copies the dump file `from` to `to` with the byte at `address` of its
// "memory" member changed (its lowest bit flipped); false when `from` cannot
// be read, holds no such byte, or `to` cannot be written.
bool CopyDumpWithByteChanged(const std::string& from, const std::string& to, std::uint16_t address);

}  // namespace tidewren::bench
