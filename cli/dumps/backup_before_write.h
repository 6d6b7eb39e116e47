// The backup that set-model, write, restore and undo make before their first
// write to the dive computer, unless --no-backup says not to: what the
// dive computer holds at every address the command is about to write, kept
// in the backup directory (cli/dumps/backup_store.h) for undo and restore.
#pragma once

#include <cstdint>
#include <string>

#include "cli/console.h"
#include "cli/dumps/dump_file.h"
#include "cli/dumps/memory_blocks.h"
#include "cli/failure.h"
#include "cli/invocation.h"

namespace tidewren::cli {

// A partial dump of the blocks.
Dump PartialDump(const std::vector<MemoryBlock>& blocks);

// Saves `former` as the backup of the command `in` names, made now on `port`
// (the port the link opened: what --port auto stood for), with `modelAfter`, the model code the dive computer holds once the
// command has written. Says on the console where it went and sets `path`.
// A backup that cannot be saved fails the command (kFailed) before it has
// written anything. With --no-backup: nothing, and `path` empty.
Failure BackUpBeforeWriting(const Invocation& in, const std::string& port, Console& console, Dump former,
                            std::uint8_t modelAfter, std::string& path);

}  // namespace tidewren::cli
