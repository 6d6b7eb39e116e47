// The backups that tidewren-cli keeps in its backup directory: what the dive
// computer held at every address a command was about to write, as a dump
// file with a "backup" member (cli/dumps/dump_file.h), so that restore and undo
// can write it back. Each is one file, named after when it was made, by
// which command, and a random part that nobody can know beforehand:
//   20250601T120000.123Z-write-5f3a9c01.json
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/dumps/backup_directory.h"
#include "cli/dumps/dump_file.h"

namespace tidewren::cli {

struct StoredBackup {
  std::string name;
  Dump dump;  // with its backup member
};

struct BackupListing {
  std::vector<StoredBackup> backups;  // newest first
  std::vector<std::string> skipped;   // "NAME: why", for files named as backups that are none
};

// Now, in UTC, as BackupInfo::time has it.
std::string BackupTimeNow();

// The name of a backup made at `info.time` by `info.command`; `tag` is its random part.
std::string BackupFileName(const BackupInfo& info, std::uint32_t tag);
bool IsBackupFileName(const std::string& name);

// Writes `dump`, whose backup member must be set, as a new file in the
// backup directory, made first if need be. False with `error` when the
// directory cannot be made or trusted, or the file cannot be written whole.
bool SaveBackup(const Dump& dump, std::string& path, std::string& error);

// The backups in an open backup directory, newest first (by their time, then
// their name). Only regular files with a backup's name that read as a dump
// with a backup member count; other files are left alone.
BackupListing ListBackups(const BackupDirectory& directory);

// Reads one backup of the directory by its name; false with `error` when it
// is none.
bool ReadBackup(const BackupDirectory& directory, const std::string& name, StoredBackup& backup, std::string& error);

}  // namespace tidewren::cli
