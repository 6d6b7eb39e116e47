/*
 * Reads the USB ids out of udev rules text and builds the shell commands that add rules. For
 * reading, MatchedUsbIds has the text joined into whole rules, each rule cut into key, operator
 * and value pairs, and the ids of each rule gathered into one list without duplicates. Reading is
 * lenient: a rule that breaks off keeps the pairs before the break, and an id that is not plain
 * hex is dropped. The command builders are independent of the reader and only return text; nothing
 * is run here.
 */
#include "doctor/udev_rules.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "common/shell_command.h"

namespace tidewren::doctor {

namespace {

// Pairs() keeps the braces in the key but stores the value without its quotes and escaping
// backslashes.
struct Pair {
  std::string key;  // "ENV{PRODUCT}", "ATTRS{idVendor}"
  std::string op;   // "==", "!=", "=", "+=", "-=", ":="
  std::string value;
};

// The limit of four digits keeps the result within 0xFFFF, and a wildcard fails the digit test.
// "1a86" goes 1, 26, 424, 6790.
std::optional<unsigned> ParseHex(std::string_view text) {
  if (text.empty() || text.size() > 4) return std::nullopt;
  unsigned value = 0;
  for (char c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    value = value * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c))
                                                   ? c - '0'
                                                   : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
  }
  return value;
}

// Empty parts are kept, so "a||b" gives three and "" gives one. The views point into `text`, which
// must outlive them.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (std::size_t from = 0;;) {
    const std::size_t at = text.find(separator, from);
    parts.push_back(text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
    if (at == std::string_view::npos) return parts;
    from = at + 1;
  }
}

// The rules one per line: a line ending in a backslash goes on on the next.
std::vector<std::string> Rules(std::string_view text) {
  std::vector<std::string> rules;
  std::string rule;
  for (std::string_view line : Split(text, '\n')) {
    // The '\r' goes first, so that a backslash before a CRLF line end is still seen as a
    // continuation.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty() && line.back() == '\\') {
      rule.append(line.substr(0, line.size() - 1));
      continue;
    }
    rule.append(line);
    rules.push_back(std::move(rule));
    // A moved-from string has no promised content, so it is emptied before the next rule is built.
    rule.clear();
  }
  // Text that ends on a continued line leaves an unfinished rule, which still counts.
  if (!rule.empty()) rules.push_back(std::move(rule));
  return rules;
}

// The rule's KEY{attribute}OP"value" pairs up to the first that cannot be
// read; none for a comment.
std::vector<Pair> Pairs(std::string_view rule) {
  std::vector<Pair> pairs;
  std::size_t i = 0;
  const auto skipSeparators = [&] {
    while (i < rule.size() && (rule[i] == ',' || std::isspace(static_cast<unsigned char>(rule[i])))) ++i;
  };
  skipSeparators();
  if (i < rule.size() && rule[i] == '#') return pairs;
  while (i < rule.size()) {
    Pair pair;
    while (i < rule.size() && (std::isalnum(static_cast<unsigned char>(rule[i])) || rule[i] == '_')) pair.key += rule[i++];
    if (i < rule.size() && rule[i] == '{') {
      const std::size_t close = rule.find('}', i);
      if (close == std::string_view::npos) return pairs;
      pair.key.append(rule.substr(i, close + 1 - i));
      i = close + 1;
    }
    while (i < rule.size() && std::string_view("=!+-:").find(rule[i]) != std::string_view::npos) pair.op += rule[i++];
    // Ends the rule at anything that is not key, operator and opening quote, keeping the pairs
    // read so far. This also stops the loop when no character could be consumed.
    if (pair.key.empty() || pair.op.empty() || i >= rule.size() || rule[i] != '"') return pairs;
    for (++i; i < rule.size() && rule[i] != '"'; ++i) {
      // Takes the character after a backslash literally, so an escaped quote does not end the
      // value.
      if (rule[i] == '\\' && i + 1 < rule.size()) ++i;
      pair.value += rule[i];
    }
    if (i >= rule.size()) return pairs;  // no closing quote
    ++i;
    pairs.push_back(std::move(pair));
    skipSeparators();
  }
  return pairs;
}

bool IsAttribute(const std::string& key, const char* attribute) {
  for (const char* kind : {"ATTRS", "ATTR", "SYSFS"}) {
    if (key == std::string(kind) + "{" + attribute + "}") return true;
  }
  return false;
}

// Keeps the first occurrence, so the list stays in the order found.
void Add(std::vector<UsbId>& ids, UsbId id) {
  if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
}

// ENV{PRODUCT} holds both ids in one value and is added on the spot. Vendor and product attributes
// are separate pairs in either order, so they are collected first and combined at the end.
void AddMatches(const std::vector<Pair>& pairs, std::vector<UsbId>& ids) {
  std::vector<std::string_view> vendors, products;
  for (const Pair& pair : pairs) {
    if (pair.op != "==") continue;
    if (pair.key == "ENV{PRODUCT}") {
      for (std::string_view alternative : Split(pair.value, '|')) {
        const std::vector<std::string_view> parts = Split(alternative, '/');
        if (parts.size() < 2) continue;
        if (const std::optional<UsbId> id = ParseUsbId(parts[0], parts[1])) Add(ids, *id);
      }
    } else if (IsAttribute(pair.key, "idVendor")) {
      for (std::string_view v : Split(pair.value, '|')) vendors.push_back(v);
    } else if (IsAttribute(pair.key, "idProduct")) {
      for (std::string_view p : Split(pair.value, '|')) products.push_back(p);
    }
  }
  // Two vendors and two products give four ids; a rule with only one of the two attributes gives
  // none.
  for (std::string_view vendor : vendors) {
    for (std::string_view product : products) {
      if (const std::optional<UsbId> id = ParseUsbId(vendor, product)) Add(ids, *id);
    }
  }
}

}  // namespace

std::string UsbIdText(UsbId id) {
  char text[16];
  // The masks hold each id to four digits, so the text is 9 characters and always fits.
  std::snprintf(text, sizeof text, "%04x:%04x", id.vendor & 0xFFFFu, id.product & 0xFFFFu);
  return text;
}

std::optional<UsbId> ParseUsbId(std::string_view vendor, std::string_view product) {
  const std::optional<unsigned> v = ParseHex(vendor);
  const std::optional<unsigned> p = ParseHex(product);
  if (!v || !p) return std::nullopt;
  return UsbId{*v, *p};
}

std::vector<UsbId> MatchedUsbIds(std::string_view text) {
  std::vector<UsbId> ids;
  for (const std::string& rule : Rules(text)) {
    // The pairs are values of one rule: the vendor and the product ids pair up within it only.
    AddMatches(Pairs(rule), ids);
  }
  return ids;
}

std::string ReloadRulesCommand() { return common::ShellCommand({"sudo", "udevadm", "control", "--reload-rules"}); }

// The file is written by tee because a shell redirection would be opened without sudo's rights.
// The -a keeps rules already there, and && skips the reload when tee fails.
std::string AddRuleCommand(const std::string& rule) {
  return common::ShellCommand({"echo", rule}) + " | " + common::ShellCommand({"sudo", "tee", "-a", kCableRulesFile}) +
         " && " + ReloadRulesCommand();
}

bool UdevMatchCanHold(std::string_view text) {
  return !text.empty() && std::none_of(text.begin(), text.end(), [](char c) {
    // As a signed char, a byte from 0x80 up would be negative and pass for a control character;
    // unsigned, UTF-8 names are accepted.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F || std::string_view("\"\\*?[]|").find(c) != std::string_view::npos;
  });
}

}  // namespace tidewren::doctor
