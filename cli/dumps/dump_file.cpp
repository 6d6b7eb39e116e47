/*
 * Converts between a Dump and its JSON text. LoadDump reads a file up to a size limit and hands it
 * to ParseDump, which runs a chain of checks that stops at the first failure, with an error that
 * names the line and column of the value at fault. The form is settled before the memory is read,
 * because it decides which addresses belong there and whether words are needed. A whole image
 * lives in the record and a partial dump in the byte map; DumpAddresses and DumpByte hide that
 * difference from FormatDump and the commands.
 */
#include "cli/dumps/dump_file.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <set>
#include <vector>

#include "cli/json_reader.h"
#include "cli/json_writer.h"
#include "cli/values.h"

namespace tidewren::cli {

namespace {

constexpr const char* kFormat = "tidewren-dump";
constexpr int kVersion = 1;
constexpr DumpForm kForms[] = {DumpForm::kPlain, DumpForm::kExtended, DumpForm::kPartial};

std::string Where(const JsonValue& value) {
  return "line " + std::to_string(value.line) + ", column " + std::to_string(value.column) + ": ";
}

// Returns false in every case, so that a check can set the error and give up in one statement.
bool Fail(const JsonValue& at, const std::string& message, std::string& error) {
  error = Where(at) + message;
  return false;
}

bool ExpectKind(const JsonValue& value, JsonValue::Kind kind, const std::string& what, std::string& error) {
  if (value.kind == kind) return true;
  return Fail(value, what + " must be " + JsonKindName(kind) + ", not " + JsonKindName(value.kind), error);
}

// A number in [0, limit] or a hexadecimal string ("0x0D", "0x1234").
bool ReadValue(const JsonValue& value, std::uint32_t limit, const std::string& what, std::uint32_t& out,
               std::string& error) {
  if (value.kind == JsonValue::Kind::kNumber) {
    if (value.number < 0 || value.number > static_cast<std::int64_t>(limit)) {
      return Fail(value, what + " must be from 0 to " + std::to_string(limit), error);
    }
    out = static_cast<std::uint32_t>(value.number);
    return true;
  }
  if (value.kind == JsonValue::Kind::kString) {
    std::uint32_t parsed = 0;
    std::string ignored;
    // The parser's own message is dropped for one that names the member and its limit.
    if (!ParseAddress(value.text, parsed, ignored) || parsed > limit) {
      return Fail(value, what + " \"" + value.text + "\" is not a hexadecimal value up to " + HexAddress(limit),
                  error);
    }
    out = parsed;
    return true;
  }
  return Fail(value, what + " must be a number or a hexadecimal string", error);
}

// Reads the members of an address-keyed object; `accept` says which addresses
// belong there, `store` takes each value.
template <typename Accept, typename Store>
bool ReadAddressMap(const JsonValue& map, const char* member, const char* name, std::uint16_t last,
                    const std::vector<std::uint16_t>& required, Accept accept, Store store, std::string& error) {
  if (!ExpectKind(map, JsonValue::Kind::kObject, std::string("\"") + member + "\"", error)) return false;
  // Holds parsed addresses, not key texts, so two spellings of one address count as given twice.
  std::set<std::uint16_t> seen;
  for (const auto& [key, value] : map.members) {
    std::uint32_t address = 0;
    std::string ignored;
    if (!ParseAddress(key, address, ignored) || address > last) {
      return Fail(value, std::string("\"") + member + "\" has \"" + key + "\", which is not an address from 0x00 to " +
                             HexAddress(last),
                  error);
    }
    const auto a = static_cast<std::uint16_t>(address);
    // The order matters: an address that does not belong is refused first, then a repeated one,
    // and only then is the value stored, so a duplicate never overwrites the first value.
    if (!accept(a, value, error)) return false;
    if (!seen.insert(a).second) return Fail(value, std::string(name) + " " + HexAddress(a) + " is given twice", error);
    if (!store(a, value, error)) return false;
  }
  // Only a complete pass over the members can show what is missing; the error names the first such
  // address in the order of `required`.
  for (std::uint16_t a : required) {
    if (seen.count(a) == 0) return Fail(map, std::string(name) + " " + HexAddress(a) + " is missing", error);
  }
  return true;
}

bool ReadByte(const JsonValue& value, const std::string& what, std::uint8_t& byte, std::string& error) {
  std::uint32_t read = 0;
  // The limit is checked before the cast, so 256 is refused instead of becoming 0.
  if (!ReadValue(value, 0xFF, what, read, error)) return false;
  byte = static_cast<std::uint8_t>(read);
  return true;
}

// A partial dump's memory: any addresses, at least one, each a byte.
bool ReadPartialMemory(const JsonValue& memory, Dump& dump, std::string& error) {
  const auto accept = [](std::uint16_t, const JsonValue&, std::string&) { return true; };
  const auto store = [&dump](std::uint16_t a, const JsonValue& value, std::string& err) {
    // The index makes the map entry before the value is checked, so a bad value leaves a 0 behind.
    // That does no harm as long as the caller drops the dump on failure, as ParseDump does.
    return ReadByte(value, "memory " + HexAddress(a), dump.bytes[a], err);
  };
  // Nothing is required by address here, so an empty object passes this call and is caught by the
  // check below it.
  if (!ReadAddressMap(memory, "memory", "memory", 0xFFFF, {}, accept, store, error)) return false;
  if (dump.bytes.empty()) return Fail(memory, "\"memory\" of a partial dump holds no address", error);
  return true;
}

bool ReadMemory(const JsonValue& memory, Dump& dump, std::string& error) {
  if (dump.form == DumpForm::kPartial) return ReadPartialMemory(memory, dump, error);
  const ImageForm form = ImageFormOf(dump.form);
  // Bytes of words are left out, since they come under "words". A plain image has 46 + 30 = 76
  // addresses; its seven words take 14 of them, which leaves 62 required here.
  std::vector<std::uint16_t> required;
  for (std::uint16_t a : FormAddresses(form)) {
    if (!IsWordByte(a)) required.push_back(a);
  }
  const auto accept = [form](std::uint16_t a, const JsonValue& at, std::string& err) {
    // Asked before the form, so that a word's byte gets the message that says where to put it.
    if (IsWordByte(a)) {
      return Fail(at, "memory " + HexAddress(a) + " belongs to a word; give it under \"words\"", err);
    }
    if (!InForm(form, a)) {
      return Fail(at, "memory " + HexAddress(a) + " is not part of a plain dump (only 0x1E to 0x4B and 0x53 to 0x70)",
                  err);
    }
    return true;
  };
  const auto store = [&dump](std::uint16_t a, const JsonValue& value, std::string& err) {
    std::uint8_t byte = 0;
    if (!ReadByte(value, "memory " + HexAddress(a), byte, err)) return false;
    SetImageByte(dump.record, a, byte);
    return true;
  };
  return ReadAddressMap(memory, "memory", "memory", kImageLast, required, accept, store, error);
}

bool ReadWords(const JsonValue& words, Dump& dump, std::string& error) {
  // Both whole forms need every word, so the list does not depend on the form.
  const std::vector<std::uint16_t> required(kWordAddresses.begin(), kWordAddresses.end());
  const auto accept = [](std::uint16_t a, const JsonValue& at, std::string& err) {
    if (IsWordStart(a)) return true;
    return Fail(at, "there is no word at " + HexAddress(a) + " (the words start at 0x1E, 0x20, 0x22, 0x5C, 0x5E, 0x66, 0x68)",
                err);
  };
  const auto store = [&dump](std::uint16_t a, const JsonValue& value, std::string& err) {
    std::uint32_t word = 0;
    if (!ReadValue(value, 0xFFFF, "word " + HexAddress(a), word, err)) return false;
    SetWordValue(dump.record, a, static_cast<std::uint16_t>(word));
    return true;
  };
  return ReadAddressMap(words, "words", "word", kImageLast, required, accept, store, error);
}

bool ReadHeader(const JsonValue& root, Dump& dump, std::string& error) {
  const JsonValue* format = root.Find("format");
  if (format == nullptr || format->kind != JsonValue::Kind::kString || format->text != kFormat) {
    // The error points at the value when there is one, else at the whole object.
    return Fail(format ? *format : root, std::string("not a dump file: \"format\" must be \"") + kFormat + "\"", error);
  }
  const JsonValue* version = root.Find("version");
  if (version == nullptr || version->kind != JsonValue::Kind::kNumber || version->number != kVersion) {
    return Fail(version ? *version : root, "\"version\" must be 1", error);
  }
  const JsonValue* form = root.Find("form");
  // A form that is missing, not a string or unknown matches no candidate and ends in the one
  // message below.
  for (DumpForm candidate : kForms) {
    if (form != nullptr && form->kind == JsonValue::Kind::kString && form->text == DumpFormName(candidate)) {
      dump.form = candidate;
      return true;
    }
  }
  return Fail(form ? *form : root, "\"form\" must be \"plain\", \"extended\" or \"partial\"", error);
}

// The members every dump has, and those that only some have.
const std::set<std::string> kRequired{"format", "version", "form", "memory"};
// A member that FormatDump starts to write must be added to one of these sets, or CheckMemberNames
// refuses the file when it is read again.
const std::set<std::string> kOptional{"words", "backup"};

// Once this has passed, each known member occurs at most once and "memory" exists, which ParseDump
// relies on when it dereferences the result of Find.
bool CheckMemberNames(const JsonValue& root, std::string& error) {
  std::set<std::string> seen;
  for (const auto& [key, value] : root.members) {
    if (kRequired.count(key) == 0 && kOptional.count(key) == 0) {
      return Fail(value, "unknown member \"" + key + "\"", error);
    }
    if (!seen.insert(key).second) return Fail(value, "\"" + key + "\" is given twice", error);
  }
  for (const std::string& key : kRequired) {
    if (seen.count(key) == 0) return Fail(root, "\"" + key + "\" is missing", error);
  }
  return true;
}

// A whole image has its words; a partial dump gives every byte under "memory".
bool CheckWordsMember(const JsonValue& root, DumpForm form, std::string& error) {
  // Passing this is what lets ParseDump dereference "words" for a whole image.
  const JsonValue* words = root.Find("words");
  if (form == DumpForm::kPartial && words != nullptr) {
    return Fail(*words, "a partial dump has no \"words\"; give their bytes under \"memory\"", error);
  }
  if (form != DumpForm::kPartial && words == nullptr) return Fail(root, "\"words\" is missing", error);
  return true;
}

// A command's name: lower-case letters and hyphens.
bool IsCommandName(const std::string& text) {
  // The backups listing prints the command as it stands, unlike the port, so this check is what
  // keeps spaces and control characters out of that line. 32 characters pass, 33 do not.
  if (text.empty() || text.size() > 32) return false;
  for (char c : text) {
    if (!((c >= 'a' && c <= 'z') || c == '-')) return false;
  }
  return true;
}

bool ReadText(const JsonValue& info, const char* name, std::string& text, std::string& error) {
  const JsonValue* value = info.Find(name);
  if (value == nullptr) return Fail(info, std::string("\"backup\" has no \"") + name + "\"", error);
  if (!ExpectKind(*value, JsonValue::Kind::kString, std::string("\"") + name + "\"", error)) return false;
  text = value->text;
  return true;
}

bool ReadBackup(const JsonValue& root, Dump& dump, std::string& error) {
  const JsonValue* info = root.Find("backup");
  // A dump without a backup is valid, and its backup member stays unset; a caller that needs one
  // has to test for it, as undo does for a file given by path.
  if (info == nullptr) return true;
  if (!ExpectKind(*info, JsonValue::Kind::kObject, "\"backup\"", error)) return false;
  static const std::set<std::string> kMembers{"command", "time", "port", "model"};
  std::set<std::string> seen;
  for (const auto& [key, value] : info->members) {
    if (kMembers.count(key) == 0) return Fail(value, "unknown member \"" + key + "\" in \"backup\"", error);
    if (!seen.insert(key).second) return Fail(value, "\"" + key + "\" is given twice", error);
  }
  BackupInfo backup;
  // These reads also prove that the members exist, so the later checks can dereference Find to
  // place their errors.
  if (!ReadText(*info, "command", backup.command, error) || !ReadText(*info, "time", backup.time, error) ||
      !ReadText(*info, "port", backup.port, error)) {
    return false;
  }
  if (!IsCommandName(backup.command)) return Fail(*info->Find("command"), "\"command\" is not a command's name", error);
  if (!IsBackupTime(backup.time)) {
    return Fail(*info->Find("time"), "\"time\" must be a time that exists, as YYYY-MM-DDTHH:MM:SS.mmmZ", error);
  }
  const JsonValue* model = info->Find("model");
  if (model == nullptr) return Fail(*info, "\"backup\" has no \"model\"", error);
  if (!ReadByte(*model, "\"model\"", backup.model, error)) return false;
  // Set only after every member has passed, so a dump never carries a half-read backup.
  dump.backup = std::move(backup);
  return true;
}

Json BackupJson(const BackupInfo& info) {
  Json json;
  json["command"] = info.command;
  json["time"] = info.time;
  json["port"] = info.port;
  // Written as a hexadecimal string, which ReadByte takes as readily as a number.
  json["model"] = HexByte(info.model);
  return json;
}

}  // namespace

bool IsBackupTime(std::string_view text) {
  // A 'd' stands for any digit, and every other character for itself. The equal length, tested
  // first, keeps the index within both texts.
  static constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:dd.dddZ";
  if (text.size() != kShape.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) return false;
  }
  // Works at fixed offsets and without checks of its own, so it may run only after the loop has
  // proved the shape. For "12" it goes from 0 to 1 to 12.
  const auto number = [&](std::size_t at, std::size_t digits) {
    unsigned value = 0;
    for (std::size_t i = at; i < at + digits; ++i) value = value * 10 + static_cast<unsigned>(text[i] - '0');
    return value;
  };
  const std::chrono::year_month_day date{std::chrono::year(static_cast<int>(number(0, 4))),
                                         std::chrono::month(number(5, 2)), std::chrono::day(number(8, 2))};
  // The shape alone would let impossible times through: 2025-02-29 fails at date.ok() while
  // 2024-02-29 passes, and hour 24 or second 60 is refused.
  return date.ok() && number(11, 2) < 24 && number(14, 2) < 60 && number(17, 2) < 60;
}

// A partial form would come out as plain, so callers must deal with partial dumps before they ask.
ImageForm ImageFormOf(DumpForm form) { return form == DumpForm::kExtended ? ImageForm::kExtended : ImageForm::kPlain; }

const char* DumpFormName(DumpForm form) {
  switch (form) {
    case DumpForm::kPlain: return "plain";
    case DumpForm::kExtended: return "extended";
    case DumpForm::kPartial: return "partial";
  }
  return "";
}

std::vector<std::uint16_t> DumpAddresses(const Dump& dump) {
  if (dump.form != DumpForm::kPartial) return FormAddresses(ImageFormOf(dump.form));
  std::vector<std::uint16_t> addresses;
  // The map is sorted, so a partial dump's addresses come out ascending, which Ranges in the
  // backups command needs to find its runs.
  for (const auto& [address, byte] : dump.bytes) addresses.push_back(address);
  return addresses;
}

std::uint8_t DumpByte(const Dump& dump, std::uint16_t address) {
  if (dump.form != DumpForm::kPartial) return ImageByte(dump.record, address);
  const auto found = dump.bytes.find(address);
  // An address that the partial dump lacks reads as 0, just like a stored 0. Where the difference
  // matters, look in `bytes` first, as BackUp does for the model code.
  return found == dump.bytes.end() ? 0 : found->second;
}

std::string FormatDump(const ComputerData& record, ImageForm form) {
  Dump dump;
  dump.form = form == ImageForm::kPlain ? DumpForm::kPlain : DumpForm::kExtended;
  dump.record = record;
  return FormatDump(dump);
}

std::string FormatDump(const Dump& dump) {
  Json memory = Json::object();
  for (std::uint16_t a : DumpAddresses(dump)) {
    // In a whole image the bytes of words are left out, because ReadMemory refuses them there. A
    // partial dump has no "words", so it gives all its bytes here.
    if (dump.form == DumpForm::kPartial || !IsWordByte(a)) memory[HexAddress(a)] = HexByte(DumpByte(dump, a));
  }
  Json json;
  json["format"] = kFormat;
  json["version"] = kVersion;
  json["form"] = DumpFormName(dump.form);
  if (dump.backup) json["backup"] = BackupJson(*dump.backup);
  json["memory"] = std::move(memory);
  if (dump.form != DumpForm::kPartial) {
    Json words = Json::object();
    for (std::uint16_t a : kWordAddresses) words[HexAddress(a)] = WordValue(dump.record, a);
    json["words"] = std::move(words);
  }
  return JsonText(json);
}

bool ParseDump(std::string_view text, Dump& dump, std::string& error) {
  // Tested before parsing, so an oversized text is never parsed.
  if (text.size() > kDumpFileLimit) {
    error = "larger than " + std::to_string(kDumpFileLimit) + " bytes; a dump file is far smaller";
    return false;
  }
  JsonValue root;
  if (!ParseJson(text, root, error)) return false;
  // Everything is read into a local dump, and the caller's is assigned only when the whole chain
  // has passed; on failure it keeps what it held.
  Dump parsed;
  // The order carries the later steps: the kind before any Find, the member names before "memory"
  // is dereferenced, the header before whatever depends on the form, and the words check before
  // ReadWords.
  if (!ExpectKind(root, JsonValue::Kind::kObject, "the dump", error) || !CheckMemberNames(root, error) ||
      !ReadHeader(root, parsed, error) || !CheckWordsMember(root, parsed.form, error) ||
      !ReadBackup(root, parsed, error) || !ReadMemory(*root.Find("memory"), parsed, error) ||
      (parsed.form != DumpForm::kPartial && !ReadWords(*root.Find("words"), parsed, error))) {
    return false;
  }
  dump = parsed;
  return true;
}

bool LoadDump(const std::string& path, Dump& dump, std::string& error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  // One byte more than the limit, so that a file that is too large arrives too large and ParseDump
  // refuses it, instead of being cut to a length that might still parse.
  std::string text(kDumpFileLimit + 1, '\0');
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  // Only bad() is tested, because a file shorter than the buffer ends the read with eofbit and
  // failbit set, and that is the normal case. gcount() then gives the true length: 500 bytes read
  // cut the text to 500.
  if (file.bad()) {
    error = path + ": cannot be read";
    return false;
  }
  text.resize(static_cast<std::size_t>(file.gcount()));
  if (!ParseDump(text, dump, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

}  // namespace tidewren::cli
