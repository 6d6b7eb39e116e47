// The directory that holds tidewren-cli's backups, one file each:
//   $XDG_DATA_HOME/tidewren/backups/  (~/.local/share/tidewren/backups/ when
//                                      XDG_DATA_HOME is unset or not absolute)
//   %LOCALAPPDATA%\Tidewren\backups\  on Windows
// On POSIX systems the directory and its parent are used only while they are
// real directories of this user's that nobody else may write
// (common/private_directory_posix.h); they are made with mode 0700, and the
// entries are reached through the checked directory without following
// symbolic links. On Windows neither may be a link or junction. A backup is
// created where nothing is yet, for the user alone (mode 0600), written whole
// or not at all (common::OutputFile::OpenNew).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tidewren::cli {

class BackupDirectory {
 public:
  BackupDirectory() = default;
  ~BackupDirectory();
  BackupDirectory(const BackupDirectory&) = delete;
  BackupDirectory& operator=(const BackupDirectory&) = delete;

  // True for a name an entry of the directory may have; false for a path
  // (a name with a directory separator in it) or "".
  static bool IsEntryName(const std::string& text);

  // Finds and opens the directory; with `create`, makes what is missing of
  // it first. False with `error` set when it cannot be made or trusted, or
  // the environment names no place for it; false with `error` empty when it
  // does not exist and `create` is false.
  bool Open(bool create, std::string& error);

  // The directory's path (known after Open, even when it failed).
  const std::string& path() const { return path_; }
  std::string PathOf(const std::string& name) const;

  // The names of its entries, in no particular order.
  std::vector<std::string> Names() const;
  // The contents of the entry, when it is a regular file of this user's no
  // larger than `limit`; false with `error` otherwise.
  bool Read(const std::string& name, std::size_t limit, std::string& text, std::string& error) const;
  // A new entry holding `contents`; refused when the name is taken.
  bool Create(const std::string& name, std::string_view contents, std::string& error);
  bool Remove(const std::string& name, std::string& error);

 private:
  void Close();

  std::string path_;
  int handle_ = -1;  // POSIX: the checked directory's descriptor
};

}  // namespace tidewren::cli
