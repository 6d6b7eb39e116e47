/*
 * Builds a partial dump from memory blocks and, unless backups are switched off, saves the former
 * bytes with the command, port and time, failing the command if that does not work.
 */
#include "cli/dumps/backup_before_write.h"

#include "cli/commands.h"
#include "cli/dumps/backup_store.h"

namespace tidewren::cli {

Dump PartialDump(const std::vector<MemoryBlock>& blocks) {
  Dump dump;
  dump.form = DumpForm::kPartial;
  dump.bytes = JoinBlocks(blocks);
  return dump;
}

Failure BackUpBeforeWriting(const Invocation& in, const std::string& port, Console& console, Dump former,
                            std::uint8_t modelAfter, std::string& path) {
  path.clear();
  if (!in.backup) return {};
  // From here on `in.command` must not be null; `former` is this function's own copy, so the
  // caller's dump stays unchanged.
  former.backup = BackupInfo{in.command->name, BackupTimeNow(), port, modelAfter};
  std::string error;
  if (!SaveBackup(former, path, error)) {
    return {ExitCode::kFailed,
            "cannot back up the bytes about to be written: " + error + "; nothing was written to the dive computer",
            {"--no-backup writes without a backup"}};
  }
  console.Status("Backed up the bytes about to be written: " + path);
  return {};
}

}  // namespace tidewren::cli
