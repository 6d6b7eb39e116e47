/*
 * Turns a memory image into JSON text and back. FormatDump writes the text; LoadDump reads a
 * bounded amount of a file and hands it to ParseDump, which checks the member names, then the
 * header, the bytes and the words, and stops at the first fault. The form named in the header
 * decides which memory addresses must be there. Both address maps go through ReadAddressMap, whose
 * callbacks judge an address and store its value in the dump being built.
 */
#include "cli/dump_file.h"

#include <cerrno>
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

std::string Where(const JsonValue& value) {
  return "line " + std::to_string(value.line) + ", column " + std::to_string(value.column) + ": ";
}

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
    // Negative numbers are refused before the cast below, which would turn -1 into 4294967295.
    if (value.number < 0 || value.number > static_cast<std::int64_t>(limit)) {
      return Fail(value, what + " must be from 0 to " + std::to_string(limit), error);
    }
    out = static_cast<std::uint32_t>(value.number);
    return true;
  }
  if (value.kind == JsonValue::Kind::kString) {
    std::uint32_t parsed = 0;
    std::string ignored;
    // ParseAddress serves for plain values too; its own message is dropped for one that names the
    // byte or word and its limit. With the limit 0xFF, "0x1234" parses but is refused as too
    // large.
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
bool ReadAddressMap(const JsonValue& map, const char* member, const char* name,
                    const std::vector<std::uint16_t>& required, Accept accept, Store store, std::string& error) {
  if (!ExpectKind(map, JsonValue::Kind::kObject, std::string("\"") + member + "\"", error)) return false;
  // Holds the parsed addresses, not the key texts, so two keys that spell one address differently
  // still count as a duplicate.
  std::set<std::uint16_t> seen;
  for (const auto& [key, value] : map.members) {
    std::uint32_t address = 0;
    std::string ignored;
    if (!ParseAddress(key, address, ignored) || address > kImageLast) {
      return Fail(value, std::string("\"") + member + "\" has \"" + key + "\", which is not an address from 0x00 to " +
                             HexAddress(kImageLast),
                  error);
    }
    const auto a = static_cast<std::uint16_t>(address);
    // Judged before the duplicate test and stored only after it: an address that has no place here
    // is reported as such, and a second value never overwrites the first.
    if (!accept(a, value, error)) return false;
    if (!seen.insert(a).second) return Fail(value, std::string(name) + " " + HexAddress(a) + " is given twice", error);
    if (!store(a, value, error)) return false;
  }
  // A missing address has no line of its own, so the fault is placed at the map.
  for (std::uint16_t a : required) {
    if (seen.count(a) == 0) return Fail(map, std::string(name) + " " + HexAddress(a) + " is missing", error);
  }
  return true;
}

// Relies on dump.form, which ReadHeader must have set: the addresses of that form, less the bytes
// that belong to words, are all required.
bool ReadMemory(const JsonValue& memory, Dump& dump, std::string& error) {
  std::vector<std::uint16_t> required;
  for (std::uint16_t a : FormAddresses(dump.form)) {
    if (!IsWordByte(a)) required.push_back(a);
  }
  const auto accept = [&dump](std::uint16_t a, const JsonValue& at, std::string& err) {
    // Asked first, so that a word's byte gets the message that points to "words" rather than the
    // one about the form.
    if (IsWordByte(a)) {
      return Fail(at, "memory " + HexAddress(a) + " belongs to a word; give it under \"words\"", err);
    }
    if (!InForm(dump.form, a)) {
      return Fail(at, "memory " + HexAddress(a) + " is not part of a plain dump (only 0x1E to 0x4B and 0x53 to 0x70)",
                  err);
    }
    return true;
  };
  const auto store = [&dump](std::uint16_t a, const JsonValue& value, std::string& err) {
    std::uint32_t byte = 0;
    if (!ReadValue(value, 0xFF, "memory " + HexAddress(a), byte, err)) return false;
    SetImageByte(dump.record, a, static_cast<std::uint8_t>(byte));
    return true;
  };
  return ReadAddressMap(memory, "memory", "memory", required, accept, store, error);
}

bool ReadWords(const JsonValue& words, Dump& dump, std::string& error) {
  // All the words are required in either form; dump.form plays no part here.
  const std::vector<std::uint16_t> required(kWordAddresses.begin(), kWordAddresses.end());
  const auto accept = [](std::uint16_t a, const JsonValue& at, std::string& err) {
    // A word is keyed by its first address alone: 0x1E is accepted, while 0x1F, its second byte,
    // is refused.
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
  return ReadAddressMap(words, "words", "word", required, accept, store, error);
}

bool ReadHeader(const JsonValue& root, Dump& dump, std::string& error) {
  const JsonValue* format = root.Find("format");
  // An absent member has no position, so its fault is placed at the root.
  if (format == nullptr || format->kind != JsonValue::Kind::kString || format->text != kFormat) {
    return Fail(format ? *format : root, std::string("not a dump file: \"format\" must be \"") + kFormat + "\"", error);
  }
  const JsonValue* version = root.Find("version");
  if (version == nullptr || version->kind != JsonValue::Kind::kNumber || version->number != kVersion) {
    return Fail(version ? *version : root, "\"version\" must be 1", error);
  }
  const JsonValue* form = root.Find("form");
  if (form == nullptr || form->kind != JsonValue::Kind::kString ||
      (form->text != "plain" && form->text != "extended")) {
    return Fail(form ? *form : root, "\"form\" must be \"plain\" or \"extended\"", error);
  }
  dump.form = form->text == "plain" ? ImageForm::kPlain : ImageForm::kExtended;
  return true;
}

bool CheckMemberNames(const JsonValue& root, std::string& error) {
  static const std::set<std::string> kKnown{"format", "version", "form", "memory", "words"};
  std::set<std::string> seen;
  for (const auto& [key, value] : root.members) {
    if (kKnown.count(key) == 0) return Fail(value, "unknown member \"" + key + "\"", error);
    if (!seen.insert(key).second) return Fail(value, "\"" + key + "\" is given twice", error);
  }
  for (const std::string& key : kKnown) {
    if (seen.count(key) == 0) return Fail(root, "\"" + key + "\" is missing", error);
  }
  return true;
}

}  // namespace

std::string FormatDump(const ComputerData& record, ImageForm form) {
  Json memory = Json::object();
  for (std::uint16_t a : FormAddresses(form)) {
    // Word bytes are left out because ReadMemory refuses them; their values go under "words".
    if (!IsWordByte(a)) memory[HexAddress(a)] = HexByte(ImageByte(record, a));
  }
  Json words = Json::object();
  for (std::uint16_t a : kWordAddresses) words[HexAddress(a)] = WordValue(record, a);
  Json dump;
  dump["format"] = kFormat;
  dump["version"] = kVersion;
  dump["form"] = form == ImageForm::kPlain ? "plain" : "extended";
  dump["memory"] = std::move(memory);
  dump["words"] = std::move(words);
  return JsonText(dump);
}

bool ParseDump(std::string_view text, Dump& dump, std::string& error) {
  // Exactly kDumpFileLimit bytes, 65536, still pass.
  if (text.size() > kDumpFileLimit) {
    error = "larger than " + std::to_string(kDumpFileLimit) + " bytes; a dump file is far smaller";
    return false;
  }
  JsonValue root;
  if (!ParseJson(text, root, error)) return false;
  // Filled in place of the caller's dump, which stays as it was when a later check fails.
  Dump parsed;
  // The order matters: the chain stops at the first failure, so what Find returns is dereferenced
  // only after CheckMemberNames has found both members, and the memory is read only once
  // ReadHeader has set the form.
  if (!ExpectKind(root, JsonValue::Kind::kObject, "the dump", error) || !CheckMemberNames(root, error) ||
      !ReadHeader(root, parsed, error) || !ReadMemory(*root.Find("memory"), parsed, error) ||
      !ReadWords(*root.Find("words"), parsed, error)) {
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
  // One byte more than the limit is asked for, so that a larger file shows: it fills all 65537
  // bytes and ParseDump refuses it, without the rest being read.
  std::string text(kDumpFileLimit + 1, '\0');
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A file shorter than the buffer ends the read with eofbit and failbit, which is the usual case;
  // badbit tells of a failed read.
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
