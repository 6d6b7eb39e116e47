// backups: the backups that set-model, write, restore and undo made, newest
// first, each with what its command was about to change; --prune N keeps the
// newest N and deletes the others (only files that are backups).
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/dumps/backup_store.h"
#include "cli/dumps/memory_blocks.h"
#include "cli/json_writer.h"
#include "cli/result_output.h"
#include "cli/values.h"
#include "common/printable_text.h"

namespace tidewren::cli {

namespace {

// "0x1E-0x4B, 0x53-0x70": the runs of consecutive addresses.
std::string Ranges(const std::vector<std::uint16_t>& addresses) {
  // A run ends where the next address is not one higher, so the addresses must come in ascending
  // order. For 0x40, 0x41, 0x42, 0x50 the inner loop takes i from 0 to 2 and gives "0x40-0x42";
  // 0x50 then stands alone, without a hyphen, because i equals first.
  std::string text;
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    const std::size_t first = i;
    while (i + 1 < addresses.size() && addresses[i + 1] == addresses[i] + 1) ++i;
    text += (text.empty() ? "" : ", ") + HexAddress(addresses[first]);
    if (i > first) text += "-" + HexAddress(addresses[i]);
  }
  return text;
}

std::string Plural(std::size_t n, const char* word) { return std::to_string(n) + " " + word + (n == 1 ? "" : "s"); }

// "NAME  2025-06-01 12:00:00.123 UTC  write  /dev/ttyUSB0  Gekko  3 bytes at 0x40-0x42"
std::string BackupLine(const StoredBackup& backup) {
  // The backup member must be set; ListBackups lists only dumps that have one.
  const BackupInfo& info = *backup.dump.backup;
  std::string time = info.time;
  // Relies on the fixed shape that IsBackupTime demands when a dump is parsed: index 10 is the T
  // and the last character the Z. "2025-06-01T12:00:00.123Z" becomes "2025-06-01 12:00:00.123 ",
  // and "UTC" follows directly.
  time[10] = ' ';
  time.back() = ' ';
  const std::vector<std::uint16_t> addresses = DumpAddresses(backup.dump);
  return backup.name + "  " + time + "UTC  " + info.command + "  " + common::PrintableText(info.port) + "  " +
         ModelName(info.model) + "  " + Plural(addresses.size(), "byte") + " at " + Ranges(addresses) + "\n";
}

Json BackupJson(const BackupDirectory& directory, const StoredBackup& backup) {
  const BackupInfo& info = *backup.dump.backup;
  const std::vector<std::uint16_t> addresses = DumpAddresses(backup.dump);
  Json json;
  json["name"] = backup.name;
  json["path"] = directory.PathOf(backup.name);
  json["command"] = info.command;
  json["time"] = info.time;
  json["port"] = info.port;
  // "code" is the number and "model" its name here, while the dump file itself keeps the code
  // under "model".
  json["code"] = info.model;
  json["model"] = ModelName(info.model);
  json["form"] = DumpFormName(backup.dump.form);
  json["count"] = addresses.size();
  json["addresses"] = addresses;
  return json;
}

std::string ListingJson(const BackupDirectory& directory, const BackupListing& listing, bool pruned,
                        const std::vector<std::string>& deleted) {
  Json backups = Json::array();
  for (const StoredBackup& backup : listing.backups) backups.push_back(BackupJson(directory, backup));
  Json json;
  json["directory"] = directory.path();
  json["backups"] = std::move(backups);
  if (pruned) json["deleted"] = deleted;
  return JsonText(json);
}

// Deletes the oldest backups until `keep` are left.
Failure Prune(BackupDirectory& directory, BackupListing& listing, int keep, std::vector<std::string>& deleted) {
  // The list is newest first, so the oldest is at the back: with 5 backups and a keep of 3, the
  // last two go. `keep` must not be negative, since the cast would turn it into a huge count and
  // nothing would be deleted. A failed removal ends the loop, and files removed before it stay
  // removed.
  while (listing.backups.size() > static_cast<std::size_t>(keep)) {
    std::string error;
    if (!directory.Remove(listing.backups.back().name, error)) return {ExitCode::kFailed, error, {}};
    deleted.push_back(listing.backups.back().name);
    listing.backups.pop_back();
  }
  return {};
}

}  // namespace

Failure RunBackups(const Invocation& in, Console& console) {
  BackupDirectory directory;
  std::string error;
  const bool exists = directory.Open(false, error);
  // Open can fail without an error text, which means that there is no directory yet; that counts
  // as having no backups, not as a failure.
  if (!exists && !error.empty()) return {ExitCode::kFailed, error, {}};
  BackupListing listing;
  if (exists) listing = ListBackups(directory);
  for (const std::string& skipped : listing.skipped) console.Notice("ignoring " + skipped);

  const bool pruning = in.prune >= 0;
  std::vector<std::string> deleted;
  if (pruning) {
    // Pruning comes before any listing is written, so both output forms show only the backups that
    // are left. Skipped files are not in the list and are neither counted nor deleted.
    if (Failure f = Prune(directory, listing, in.prune, deleted); f.failed()) return f;
    console.Status("Deleted " + Plural(deleted.size(), "backup") + ", kept " + std::to_string(listing.backups.size()));
  }
  if (in.json) return WriteResult("", ListingJson(directory, listing, pruning, deleted));
  if (listing.backups.empty()) console.Status("No backups in " + directory.path());
  std::string text;
  for (const StoredBackup& backup : listing.backups) text += BackupLine(backup);
  // Without backups the text form writes no result at all, while the JSON form above still gives
  // an object with an empty list.
  return text.empty() ? Failure{} : WriteResult("", text);
}

}  // namespace tidewren::cli
