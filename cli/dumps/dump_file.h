// The dump file of `dump` and `restore`: JSON with the memory image by address
// and the seven words by value, in the plain or the extended form.
//
//   {
//     "format": "tidewren-dump",
//     "version": 1,
//     "form": "plain",               (or "extended")
//     "memory": { "0x24": "0x0D", ... },   every address of the form but the words' bytes
//     "words": { "0x1E": 4660, ... }       the seven words, by value
//   }
//
// A byte may also be written as a number (0 to 255), a word as a hexadecimal
// string ("0x1234"). The reader accepts nothing else: every address of the
// form exactly once, no other member, no file larger than kDumpFileLimit.
//
// Two additions serve the backups that tidewren-cli keeps before it writes
// (a file without them reads as before):
// - "form": "partial" holds chosen addresses only, any from 0x0000 to 0xFFFF,
//   each a byte under "memory" (a word's bytes too), at least one, and no
//   "words"; a restore writes those addresses and no other.
// - "backup" says where the bytes came from:
//     "backup": { "command": "write", "time": "2025-06-01T12:00:00.123Z",
//                 "port": "/dev/ttyUSB0", "model": "0x0D" }
//   the command that was about to write, when (UTC), on which port, and the
//   model code the dive computer holds once that command has written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/dumps/image_forms.h"
#include "tidewren/sapi.h"

namespace tidewren::cli {

inline constexpr std::size_t kDumpFileLimit = 64 * 1024;

enum class DumpForm { kPlain, kExtended, kPartial };

struct BackupInfo {
  std::string command;
  std::string time;  // "YYYY-MM-DDTHH:MM:SS.mmmZ"
  std::string port;
  std::uint8_t model = 0;
};

struct Dump {
  DumpForm form = DumpForm::kPlain;
  ComputerData record{};                        // plain, extended: the image; DiveList null, DiveCount 0, padding 0
  std::map<std::uint16_t, std::uint8_t> bytes;  // partial: its addresses and their bytes
  std::optional<BackupInfo> backup;
};

// Whether `text` is a backup's time as BackupInfo::time has it: the shape
// with digits where digits belong, and a time that exists (month 1 to 12, a
// day the month has, 29 February only in a leap year, hour 0 to 23, minute
// and second 0 to 59).
bool IsBackupTime(std::string_view text);

// The record's form of a plain or extended dump.
ImageForm ImageFormOf(DumpForm form);
const char* DumpFormName(DumpForm form);

// The addresses a dump holds, ascending, and the byte it holds at one of them.
std::vector<std::uint16_t> DumpAddresses(const Dump& dump);
std::uint8_t DumpByte(const Dump& dump, std::uint16_t address);

std::string FormatDump(const ComputerData& record, ImageForm form);
std::string FormatDump(const Dump& dump);

// False with a message naming the place of the fault.
bool ParseDump(std::string_view text, Dump& dump, std::string& error);
bool LoadDump(const std::string& path, Dump& dump, std::string& error);

}  // namespace tidewren::cli
