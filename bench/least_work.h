// The least link calls that do each tidewren-cli job at the default delay,
// for its floor (ComputeFloor): what no implementation of the job can leave
// out. The open's probe reads 0x24, so its reply is the model code; reads
// that a job makes anyway also give the bytes its backup holds.
#pragma once

#include <cstdint>

namespace tidewren::bench {

// The address whose byte the restore job's dump changes (and its undo puts back).
inline constexpr std::int32_t kRestoredAddress = 0x40;

// probe: the open alone.
bool LeastProbe(const char* port);
// set-model vyper, with or without its backup: the procedure's two pauses,
// the open between them, the write of 0x24 and its read-back.
bool LeastSetModel(const char* port);
// write 0x40 12 34: the two bytes read for the backup, written, read back.
bool LeastWriteTwoBytes(const char* port);
// dump (plain): the three blocks of the plain form.
bool LeastPlainDump(const char* port);
// restore (or undo) of a plain dump that differs in the byte at
// kRestoredAddress: the plain form's blocks for the comparison and the
// backup, then that byte written and read back.
bool LeastRestoreOfOneByte(const char* port);
// dives: the open and the download.
bool LeastDiveDownload(const char* port);

}  // namespace tidewren::bench
