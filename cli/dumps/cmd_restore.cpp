// restore and undo: upload a dump file (restore) or a backup (undo), after
// showing what it changes against what the dive computer holds now and asking
// (unless --yes); back up what is about to be overwritten (unless
// --no-backup); then read the memory back (unless --no-verify) to see that it
// was kept. Every form is read in the fewest blocks of its own addresses,
// and only the blocks that hold a change are written and read back.
#include <cctype>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/dumps/backup_before_write.h"
#include "cli/dumps/backup_store.h"
#include "cli/dumps/block_transfers.h"
#include "cli/dumps/dump_file.h"
#include "cli/dumps/memory_blocks.h"
#include "cli/json_writer.h"
#include "cli/link_session.h"
#include "cli/result_output.h"
#include "cli/stop_signals.h"
#include "cli/terminal.h"
#include "cli/values.h"
#include "cli/write_check.h"
#include "tidewren/sapi.h"

namespace tidewren::cli {

namespace {

struct Change {
  std::uint16_t address;
  std::uint8_t before;
  std::uint8_t after;
};

// What the dive computer holds at a dump's addresses.
struct Held {
  std::map<std::uint16_t, std::uint8_t> bytes;
  std::optional<std::uint8_t> model;  // the code at 0x24, once known
};

bool IsPartial(const Dump& dump) { return dump.form == DumpForm::kPartial; }

// The dump's addresses with its bytes.
std::map<std::uint16_t, std::uint8_t> DumpImage(const Dump& dump) {
  if (IsPartial(dump)) return dump.bytes;
  std::map<std::uint16_t, std::uint8_t> image;
  for (std::uint16_t a : DumpAddresses(dump)) image[a] = DumpByte(dump, a);
  return image;
}

std::vector<Change> Changes(const Held& device, const std::map<std::uint16_t, std::uint8_t>& image) {
  std::vector<Change> changes;
  for (const auto& [a, after] : image) {
    const std::uint8_t before = device.bytes.at(a);
    if (before != after) changes.push_back({a, before, after});
  }
  return changes;
}

// What the upload writes: the fewest blocks of the dump's bytes that hold
// every change, and nothing outside the dump's addresses.
std::vector<MemoryBlock> BlocksToWrite(const std::map<std::uint16_t, std::uint8_t>& image,
                                       const std::vector<Change>& changes) {
  std::vector<std::uint16_t> changed;
  for (const Change& c : changes) changed.push_back(c.address);
  return BlocksHolding(image, changed);
}

std::string ChangesText(const std::vector<Change>& changes) {
  std::string text;
  for (const Change& c : changes) text += HexAddress(c.address) + ": " + HexByte(c.before) + " -> " + HexByte(c.after) + "\n";
  return text;
}

Json PathOrNull(const std::string& path) { return path.empty() ? Json(nullptr) : Json(path); }

std::string ChangesJson(const Dump& dump, const std::vector<Change>& changes, bool uploaded, const std::string& backup) {
  Json list = Json::array();
  for (const Change& c : changes) {
    Json& change = list.emplace_back(Json::object());
    change["address"] = c.address;
    change["old"] = c.before;
    change["new"] = c.after;
  }
  Json json;
  json["form"] = DumpFormName(dump.form);
  json["changes"] = std::move(list);
  json["uploaded"] = uploaded;
  if (uploaded) json["backup"] = PathOrNull(backup);
  return JsonText(json);
}

// y or yes, in any case; anything else, end of input included, is no.
bool AskYesNo(Console& console, const std::string& question) {
  console.Notice(question + " [y/N]");
  std::string answer;
  if (!std::getline(std::cin, answer)) return false;
  for (char& c : answer) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return answer == "y" || answer == "yes";
}

Failure ReadHeld(LinkSession& link, const Dump& dump, Held& held) {
  const std::vector<MemoryBlock> blocks = IsPartial(dump) ? SplitIntoBlocks(dump.bytes) : FormBlocks(ImageFormOf(dump.form));
  if (!ReadBlocks(link, "reading", blocks, held.bytes)) return link.TransferFailure("reading the memory to compare");
  if (const auto model = held.bytes.find(kModelAddress); model != held.bytes.end()) held.model = model->second;
  return {};
}

// The model code the dive computer holds now: read with the dump's
// addresses when they take it in, else as the open found it.
Failure DeviceModel(LinkSession& link, Held& held, std::uint8_t& model) {
  if (!held.model) {
    std::uint8_t code = 0;
    if (Failure f = link.ModelCode(code, "reading the model code at 0x24"); f.failed()) return f;
    held.model = code;
  }
  model = *held.model;
  return {};
}

// Whether the dive computer must hold the model code a backup names.
enum class ModelRule { kAny, kTheBackups };

// undo writes a backup back only onto a dive computer that holds the model
// code the backup was made for, unless --force.
Failure CheckModel(ModelRule rule, const Invocation& in, LinkSession& link, const Dump& dump, Held& held) {
  if (rule == ModelRule::kAny || in.force) return {};
  std::uint8_t model = 0;
  if (Failure f = DeviceModel(link, held, model); f.failed()) return f;
  if (model == dump.backup->model) return {};
  const auto named = [](std::uint8_t code) { return HexByte(code) + " (" + ModelName(code) + ")"; };
  return {ExitCode::kFailed,
          "the dive computer holds the model code " + named(model) + ", but the backup was made for " +
              named(dump.backup->model) + "; nothing was written",
          {"--force writes the backup all the same"}};
}

// What the upload is about to overwrite, and the model code the dive
// computer holds once it has written.
Failure BackUp(const Invocation& in, Console& console, LinkSession& link, const Dump& dump, Held& held,
               const std::vector<MemoryBlock>& blocks, std::string& path) {
  if (!in.backup) return {};
  Dump former;
  if (IsPartial(dump)) {
    std::vector<MemoryBlock> overwritten = blocks;
    for (MemoryBlock& block : overwritten) {
      for (std::size_t i = 0; i < block.bytes.size(); ++i) {
        block.bytes[i] = held.bytes.at(static_cast<std::uint16_t>(block.address + i));
      }
    }
    former = PartialDump(overwritten);
  } else {
    former.form = dump.form;
    former.record = RecordHolding(held.bytes);
  }
  std::uint8_t modelAfter = 0;
  if (IsPartial(dump) && dump.bytes.count(kModelAddress) == 0) {
    if (Failure f = DeviceModel(link, held, modelAfter); f.failed()) return f;
  } else {
    modelAfter = DumpByte(dump, kModelAddress);
  }
  return BackUpBeforeWriting(in, link.port(), console, std::move(former), modelAfter, path);
}

// Reads back the blocks written and compares every byte of them.
Failure Verify(LinkSession& link, const std::vector<MemoryBlock>& blocks) {
  std::map<std::uint16_t, std::uint8_t> held;
  if (!ReadBlocks(link, "verifying", blocks, held, BlockRead::kCheckingWrites)) {
    Failure failure = link.TransferFailure("reading the memory back after the upload");
    failure.hints.push_back("the dump was written; run restore again to check it (it writes only what differs)");
    return failure;
  }
  std::vector<WrittenByte> bytes;
  for (const auto& [a, written] : JoinBlocks(blocks)) bytes.push_back({a, written, held.at(a)});
  return CheckWritten(bytes);
}

std::string Plural(std::size_t n, const char* word) { return std::to_string(n) + " " + word + (n == 1 ? "" : "s"); }

// An upload that failed at blocks[failed]: the blocks before it hold the
// file's bytes (acknowledged, not read back); what the failing block holds,
// read back once when its write command had left.
Failure FailedUpload(const Invocation& in, LinkSession& link, const Held& device,
                     const std::vector<MemoryBlock>& blocks, std::size_t failed, const std::string& backup) {
  const std::string command = in.command->name;
  Failure failure = link.TransferFailure("uploading the dump");
  const MemoryBlock& block = blocks[failed];
  std::vector<std::uint8_t> before;
  for (std::size_t i = 0; i < block.bytes.size(); ++i) {
    before.push_back(device.bytes.at(static_cast<std::uint16_t>(block.address + i)));
  }
  const std::string done =
      failed == 0   ? "no block was written before the failure"
      : failed == 1 ? "the block before the failure, at " + HexAddress(blocks.front().address) +
                          ", was written and acknowledged"
                    : "the " + std::to_string(failed) + " blocks before the failure, from " +
                          HexAddress(blocks.front().address) + ", were written and acknowledged";
  const std::optional<HeldBytes> held = HeldAfterFailedWrite(block.address, block.bytes, before);
  if (!held) {
    failure.hints.push_back(done + "; the failing block at " + HexAddress(block.address) + " was not sent");
  } else {
    failure.hints.push_back(done + "; the failing block's write went out");
    const std::string see = "'tidewren-cli read --port " + link.port() + " " + HexAddress(block.address) + " " +
                            std::to_string(block.bytes.size()) + "' shows what it holds" +
                            (backup.empty() ? "" : "; 'tidewren-cli undo --port " + link.port() + " " + backup +
                                                       "' writes back what the blocks held");
    for (std::string& hint : WriteWentOutHints(held->text, held->known, see)) failure.hints.push_back(std::move(hint));
  }
  if (CaughtStopSignal() == 0) {
    failure.hints.push_back("run " + command + " again to finish: it writes only what differs");
  }
  return failure;
}

// What restore and undo share: compare, ask, back up, upload, verify.
Failure WriteBack(const Invocation& in, Console& console, const Dump& dump, ModelRule rule) {
  const char* command = in.command->name;
  if (!in.yes && !IsTerminal(stdin)) {
    return UsageFailure(std::string(command) +
                        " asks before it writes, but standard input is not a terminal; add --yes to write without asking");
  }
  LinkSession link(console);
  // The extended form starts at 0 and a partial dump's blocks anywhere.
  sAPI_SetExtendedAddressAccess(1);
  if (Failure f = link.Open(in.port, in.delay); f.failed()) return f;
  Held held;
  if (Failure f = ReadHeld(link, dump, held); f.failed()) return f;
  if (Failure f = CheckModel(rule, in, link, dump, held); f.failed()) return f;

  const std::map<std::uint16_t, std::uint8_t> image = DumpImage(dump);
  const std::vector<Change> changes = Changes(held, image);
  if (changes.empty()) {
    console.Status("Nothing to change: the dive computer holds this dump already");
    return in.json ? WriteResult("", ChangesJson(dump, changes, false, "")) : Failure{};
  }
  if (!in.json) {
    if (Failure f = WriteResult("", ChangesText(changes)); f.failed()) return f;
  }
  if (!in.yes && !AskYesNo(console, "Write " + Plural(changes.size(), "changed byte") + " to the dive computer?")) {
    if (in.json) WriteResult("", ChangesJson(dump, changes, false, ""));
    return {ExitCode::kFailed, std::string(command) + " cancelled; nothing was written", {}};
  }

  const std::vector<MemoryBlock> blocks = BlocksToWrite(image, changes);
  std::string backup;
  if (Failure f = BackUp(in, console, link, dump, held, blocks, backup); f.failed()) return f;
  if (const std::size_t written = WriteBlocks(link, "writing", blocks); written < blocks.size()) {
    return FailedUpload(in, link, held, blocks, written, backup);
  }
  if (in.verify) {
    if (Failure f = Verify(link, blocks); f.failed()) return f;
  }
  console.Status("Restored " + Plural(changes.size(), "changed byte"));
  return in.json ? WriteResult("", ChangesJson(dump, changes, true, backup)) : Failure{};
}

// The backup undo writes back: the one named (a name in the backup
// directory, or a path), or the newest. `path` says where it was found.
Failure ChooseBackup(const std::string& named, Console& console, Dump& dump, std::string& path) {
  if (!named.empty() && !BackupDirectory::IsEntryName(named)) {
    std::string error;
    if (!LoadDump(named, dump, error)) return UsageFailure(error);
    if (!dump.backup) return UsageFailure(named + ": a dump file without \"backup\"; restore writes it");
    path = named;
    return {};
  }
  BackupDirectory directory;
  std::string error;
  if (!directory.Open(false, error)) {
    if (!error.empty()) return {ExitCode::kFailed, error, {}};
    return {ExitCode::kFailed, "there is no backup to undo with: " + directory.path() + " does not exist", {}};
  }
  StoredBackup chosen;
  if (named.empty()) {
    BackupListing listing = ListBackups(directory);
    for (const std::string& skipped : listing.skipped) console.Notice("ignoring " + skipped);
    if (listing.backups.empty()) {
      return {ExitCode::kFailed, "there is no backup to undo with in " + directory.path(), {}};
    }
    chosen = std::move(listing.backups.front());
  } else if (!ReadBackup(directory, named, chosen, error)) {
    return UsageFailure(directory.PathOf(named) + ": " + error);
  }
  path = directory.PathOf(chosen.name);
  dump = std::move(chosen.dump);
  return {};
}

}  // namespace

Failure RunRestore(const Invocation& in, Console& console) {
  Dump dump;
  std::string error;
  if (!LoadDump(in.dumpFile, dump, error)) return UsageFailure(error);
  return WriteBack(in, console, dump, ModelRule::kAny);
}

Failure RunUndo(const Invocation& in, Console& console) {
  Dump dump;
  std::string path;
  if (Failure f = ChooseBackup(in.backupName, console, dump, path); f.failed()) return f;
  console.Status("Writing back " + path + " (made by " + dump.backup->command + " at " + dump.backup->time + ")");
  return WriteBack(in, console, dump, ModelRule::kTheBackups);
}

}  // namespace tidewren::cli
