// What the backup directory does alike on every system.
#include "cli/dumps/backup_directory.h"

#include "common/atomic_file.h"
#include "common/system_error_text.h"

namespace tidewren::cli {

bool BackupDirectory::Create(const std::string& name, std::string_view contents, std::string& error) {
  common::OutputFile file;
  int code = file.OpenNew(PathOf(name));
  if (code == 0) code = file.Write(contents);
  if (code == 0) code = file.Commit();
  if (code != 0) error = "cannot write " + PathOf(name) + ": " + common::SystemErrorText(static_cast<unsigned>(code));
  return code == 0;
}

}  // namespace tidewren::cli
