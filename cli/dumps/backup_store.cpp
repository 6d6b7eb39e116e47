/*
 * Names, writes, reads and lists the backups. SaveBackup opens the directory, makes a name from
 * the time, the command and a random tag, and creates the file. ListBackups goes the other way: it
 * picks the entries whose names have that shape, reads each with ReadBackup and sorts them.
 * BackupFileName and IsBackupFileName must agree on the shape, or saved backups drop out of the
 * listing.
 */
#include "cli/dumps/backup_store.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string_view>

namespace tidewren::cli {

namespace {

constexpr std::string_view kExtension = ".json";
constexpr std::size_t kTagDigits = 8;
// "20250601T120000.123Z": the time as a name holds it, BackupInfo::time
// without its '-' and ':'.
constexpr std::size_t kNameTimeSize = 20;

// A name's time as BackupInfo::time writes it: "2025-06-01T12:00:00.123Z".
std::string TimeOfName(std::string_view time) {
  // The day, the 'T' and the hour are taken as one piece: "01T12" from position 6, then "00" from
  // 11 and "00.123Z" from 13.
  return std::string(time.substr(0, 4)) + "-" + std::string(time.substr(4, 2)) + "-" + std::string(time.substr(6, 5)) +
         ":" + std::string(time.substr(11, 2)) + ":" + std::string(time.substr(13));
}

bool IsLowerHex(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool IsCommandWord(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return (c >= 'a' && c <= 'z') || c == '-'; });
}

// Times of this fixed-width form sort as text in order of time; equal times fall back on the name.
// Both dumps must hold a `backup`, which ReadBackup makes sure of.
bool NewestFirst(const StoredBackup& a, const StoredBackup& b) {
  if (a.dump.backup->time != b.dump.backup->time) return a.dump.backup->time > b.dump.backup->time;
  return a.name > b.name;
}

}  // namespace

std::string BackupTimeNow() {
  using namespace std::chrono;
  // Rounded down to whole milliseconds first; what is left after taking off the whole days is the
  // time of day, in UTC.
  const auto now = floor<milliseconds>(system_clock::now());
  const auto day = floor<days>(now);
  const year_month_day date{day};
  const hh_mm_ss time{now - day};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()), static_cast<int>(time.subseconds().count()));
  return text;
}

std::string BackupFileName(const BackupInfo& info, std::uint32_t tag) {
  std::string time;
  for (char c : info.time) {
    if (c != '-' && c != ':') time += c;
  }
  char hex[kTagDigits + 1];
  // Padded to kTagDigits, as IsBackupFileName counts on: 0x2a gives "0000002a".
  std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(tag));
  return time + "-" + info.command + "-" + hex + std::string(kExtension);
}

bool IsBackupFileName(const std::string& name) {
  std::string_view rest = name;
  if (!rest.ends_with(kExtension)) return false;
  rest.remove_suffix(kExtension.size());
  // time, '-', command, '-', tag; the time one that exists, as a backup's own
  if (rest.size() < kNameTimeSize + 2 + 1 + kTagDigits) return false;
  const std::string_view tag = rest.substr(rest.size() - kTagDigits);
  // Cut by counting from both ends, since a command may hold '-' itself: 39 characters ending in
  // "-set-model-0123abcd" leave 39 - 20 - 2 - 8 = 9 for "set-model".
  const std::string_view command = rest.substr(kNameTimeSize + 1, rest.size() - kNameTimeSize - 2 - kTagDigits);
  return IsBackupTime(TimeOfName(rest.substr(0, kNameTimeSize))) && rest[kNameTimeSize] == '-' &&
         rest[rest.size() - kTagDigits - 1] == '-' && IsCommandWord(command) && IsLowerHex(tag);
}

bool SaveBackup(const Dump& dump, std::string& path, std::string& error) {
  BackupDirectory directory;
  if (!directory.Open(true, error)) return false;
  std::random_device entropy;
  // Needs dump.backup to be set. The tag tells apart backups that one command makes in the same
  // millisecond.
  const std::string name = BackupFileName(*dump.backup, static_cast<std::uint32_t>(entropy()));
  if (!directory.Create(name, FormatDump(dump), error)) return false;
  path = directory.PathOf(name);
  return true;
}

bool ReadBackup(const BackupDirectory& directory, const std::string& name, StoredBackup& backup, std::string& error) {
  std::string text;
  Dump dump;
  if (!directory.Read(name, kDumpFileLimit, text, error) || !ParseDump(text, dump, error)) return false;
  if (!dump.backup) {
    error = "a dump file without \"backup\", not a backup";
    return false;
  }
  backup = {name, std::move(dump)};
  return true;
}

BackupListing ListBackups(const BackupDirectory& directory) {
  BackupListing listing;
  for (const std::string& name : directory.Names()) {
    // Other entries are passed over silently; one named like a backup that cannot be read is
    // reported in `skipped` with the reason.
    if (!IsBackupFileName(name)) continue;
    StoredBackup backup;
    std::string error;
    if (ReadBackup(directory, name, backup, error)) {
      listing.backups.push_back(std::move(backup));
    } else {
      listing.skipped.push_back(name + ": " + error);
    }
  }
  std::sort(listing.backups.begin(), listing.backups.end(), NewestFirst);
  std::sort(listing.skipped.begin(), listing.skipped.end());
  return listing;
}

}  // namespace tidewren::cli
