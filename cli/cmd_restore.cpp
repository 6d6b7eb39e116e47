// restore: upload a dump file, plain or extended as the file says, after
// showing what it changes against a fresh download and asking (unless --yes);
// then read the memory back (unless --no-verify) to see that it was kept.
#include <cctype>
#include <iostream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/dump_file.h"
#include "cli/json_writer.h"
#include "cli/link_session.h"
#include "cli/result_output.h"
#include "cli/terminal.h"
#include "cli/values.h"
#include "cli/write_check.h"
#include "tidewren/sapi.h"

namespace tidewren::cli {

namespace {

// One address at which the dive computer and the dump differ: `before` is the device's byte,
// `after` the dump's.
struct Change {
  std::uint16_t address;
  std::uint8_t before;
  std::uint8_t after;
};

// Looks only at the addresses of the dump's form, so both records must have been filled for that
// form. If the device holds 0x0A at 0x24 and the dump 0x0D, the entry is {0x24, 0x0A, 0x0D}; equal
// bytes leave none, and an empty result means there is nothing to write.
std::vector<Change> Changes(const ComputerData& device, const Dump& dump) {
  std::vector<Change> changes;
  for (std::uint16_t a : FormAddresses(dump.form)) {
    const std::uint8_t before = ImageByte(device, a);
    const std::uint8_t after = ImageByte(dump.record, a);
    if (before != after) changes.push_back({a, before, after});
  }
  return changes;
}

std::string ChangesText(const std::vector<Change>& changes) {
  std::string text;
  for (const Change& c : changes) text += HexAddress(c.address) + ": " + HexByte(c.before) + " -> " + HexByte(c.after) + "\n";
  return text;
}

// `uploaded` is false both when nothing differed and when the user declined; an empty "changes"
// tells the first from the second.
std::string ChangesJson(const Dump& dump, const std::vector<Change>& changes, bool uploaded) {
  Json list = Json::array();
  for (const Change& c : changes) {
    // The reference is used only until the next emplace_back, which may move the elements.
    Json& change = list.emplace_back(Json::object());
    change["address"] = c.address;
    change["old"] = c.before;
    change["new"] = c.after;
  }
  Json json;
  json["form"] = dump.form == ImageForm::kPlain ? "plain" : "extended";
  json["changes"] = std::move(list);
  json["uploaded"] = uploaded;
  return JsonText(json);
}

// y or yes, in any case; anything else, end of input included, is no.
bool AskYesNo(Console& console, const std::string& question) {
  console.Notice(question + " [y/N]");
  std::string answer;
  if (!std::getline(std::cin, answer)) return false;
  // Through unsigned char, because std::tolower is undefined for a negative char. "YES" becomes
  // "yes"; blanks are not trimmed, so " y" counts as no.
  for (char& c : answer) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return answer == "y" || answer == "yes";
}

// `extended` picks both the number of progress steps and the call, so the two stay in step.
// Progress ends before the result is returned, on failure as well.
bool Download(LinkSession& link, bool extended, const char* label, ComputerData& record) {
  link.StartProgress(ProgressKind::kSteps, label, LinkSession::DownloadSteps(extended));
  const bool read = (extended ? sAPI_DownloadComputerDataEX(&record) : sAPI_DownloadComputerData(&record)) != 0;
  link.EndProgress();
  return read;
}

// Reads the dump's form back from the device and compares every byte of it.
Failure Verify(LinkSession& link, const Dump& dump) {
  ComputerData device{};
  if (!Download(link, dump.form == ImageForm::kExtended, "verifying", device)) {
    Failure failure = link.TransferFailure("reading the memory back after the upload");
    failure.hints.push_back("the dump was written; run restore again to check it (it writes only what differs)");
    return failure;
  }
  std::vector<WrittenByte> bytes;
  // Each entry pairs the dump's byte with the device's at the same address; CheckWritten judges
  // them.
  for (std::uint16_t a : FormAddresses(dump.form)) bytes.push_back({a, ImageByte(dump.record, a), ImageByte(device, a)});
  return CheckWritten(bytes);
}

// Only adds an "s": 1 gives "1 changed byte", 3 gives "3 changed bytes".
std::string Plural(std::size_t n, const char* word) { return std::to_string(n) + " " + word + (n == 1 ? "" : "s"); }

}  // namespace

Failure RunRestore(const Invocation& in, Console& console) {
  Dump dump;
  std::string error;
  if (!LoadDump(in.dumpFile, dump, error)) return UsageFailure(error);
  // Asked before the port is opened, so that a run that could never be confirmed doesn't sit
  // through a download first.
  if (!in.yes && !IsTerminal(stdin)) {
    return UsageFailure("restore asks before it writes, but standard input is not a terminal; add --yes to write without asking");
  }
  // The form comes from the file, not from an option, and decides the download, the comparison,
  // the upload and the verification alike.
  const bool extended = dump.form == ImageForm::kExtended;

  LinkSession link(console);
  if (Failure f = link.Open(in.port, in.delay); f.failed()) return f;
  ComputerData device{};
  if (!Download(link, extended, "reading", device)) return link.TransferFailure("downloading the computer data to compare");

  const std::vector<Change> changes = Changes(device, dump);
  if (changes.empty()) {
    console.Status("Nothing to change: the dive computer holds this dump already");
    return in.json ? WriteResult("", ChangesJson(dump, changes, false)) : Failure{};
  }
  // The text goes out before the question, so the user sees what is being agreed to. JSON waits
  // until the outcome is known, since "uploaded" is part of the same document.
  if (!in.json) {
    if (Failure f = WriteResult("", ChangesText(changes)); f.failed()) return f;
  }
  if (!in.yes && !AskYesNo(console, "Write " + Plural(changes.size(), "changed byte") + " to the dive computer?")) {
    if (in.json) WriteResult("", ChangesJson(dump, changes, false));
    return {ExitCode::kFailed, "restore cancelled; nothing was written", {}};
  }

  link.StartProgress(ProgressKind::kPercent, "writing");
  // Must use the same form as the download above, or the changes shown would not match the record
  // sent.
  const bool written = (extended ? sAPI_UploadComputerDataEX(&dump.record) : sAPI_UploadComputerData(&dump.record)) != 0;
  link.EndProgress();
  if (!written) {
    Failure failure = link.TransferFailure("uploading the dump");
    failure.hints.push_back("the blocks before the failure were written; run restore again to finish");
    return failure;
  }
  // Comes before the "Restored" status, so that a failed check returns without claiming success.
  if (in.verify) {
    if (Failure f = Verify(link, dump); f.failed()) return f;
  }
  console.Status("Restored " + Plural(changes.size(), "changed byte"));
  return in.json ? WriteResult("", ChangesJson(dump, changes, true)) : Failure{};
}

}  // namespace tidewren::cli
