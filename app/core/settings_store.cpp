/*
 * Turns the back end's values into numbers, texts and flags and back. Reads go through Load, use
 * the default only for a missing value and throw SettingsError for one of the wrong type. The
 * typed writes meet in Write, which calls Store and then tells the observer. Flags are written as
 * texts but read as numbers.
 */
#include "app/core/settings_store.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

namespace tidewren::app {

namespace {

bool InInt32Range(std::int64_t n) {
  return n >= std::numeric_limits<std::int32_t>::min() && n <= std::numeric_limits<std::int32_t>::max();
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// A decimal integer with an optional sign and blanks around it, nothing else.
std::optional<std::int64_t> DecimalNumber(const std::string& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  const std::string digits = text.substr(begin, end - begin);
  if (digits.empty()) return std::nullopt;
  // " -7 " has been cut to "-7", whose digits start at index 1; a sign alone leaves no digits and
  // is refused.
  const std::size_t first = digits.front() == '+' || digits.front() == '-' ? 1 : 0;
  if (first == digits.size()) return std::nullopt;
  // strtoll stops at the first character it cannot use and would read "12ab" as 12, so the
  // characters are checked beforehand.
  for (std::size_t i = first; i < digits.size(); ++i) {
    if (digits[i] < '0' || digits[i] > '9') return std::nullopt;
  }
  // strtoll sets errno on overflow but does not clear it on success, so an older ERANGE would
  // refuse a good number.
  errno = 0;
  const long long n = std::strtoll(digits.c_str(), nullptr, 10);
  if (errno == ERANGE) return std::nullopt;
  return n;
}

std::optional<std::int32_t> AsNumber(const StoredValue& value) {
  std::optional<std::int64_t> n;
  if (value.kind == StoredValue::Kind::kNumber) n = value.number;
  if (value.kind == StoredValue::Kind::kText) n = DecimalNumber(value.text);
  // The text "3000000000" fits 64 bits but not 32, so it counts as unreadable: ReadNumber then
  // throws instead of cutting it down or using the default.
  if (n && InInt32Range(*n)) return static_cast<std::int32_t>(*n);
  return std::nullopt;
}

std::string Quoted(const std::string& section, const std::string& name) {
  return section.empty() ? "\"" + name + "\"" : "\"" + name + "\" in section \"" + section + "\"";
}

}  // namespace

std::string SettingsStore::CannotCreateMessage() const {
  return "Cannot create the saved settings at " + Location() + ".";
}

void SettingsStore::Write(const std::string& section, const std::string& name, const StoredValue& value) {
  if (!Store(section, name, value)) {
    throw SettingsError("Cannot write " + Quoted(section, name) + " to the saved settings at " + Location() + ".");
  }
  if (observer_) observer_(section, name, value);
}

std::int32_t SettingsStore::ReadNumber(const std::string& section, const std::string& name,
                                       std::int32_t defaultValue) {
  const std::optional<StoredValue> value = Load(section, name);
  if (!value) return defaultValue;
  if (const auto number = AsNumber(*value)) return *number;
  throw SettingsError("Invalid data type for " + Quoted(section, name) + ": a number was expected.");
}

void SettingsStore::WriteNumber(const std::string& section, const std::string& name, std::int32_t value) {
  Write(section, name, StoredValue::Number(value));
}

std::string SettingsStore::ReadText(const std::string& section, const std::string& name,
                                    const std::string& defaultValue) {
  const std::optional<StoredValue> value = Load(section, name);
  if (!value) return defaultValue;
  // A stored number is not converted to a text, although ReadNumber does accept a decimal text.
  if (value->kind == StoredValue::Kind::kText) return value->text;
  throw SettingsError("Invalid data type for " + Quoted(section, name) + ": a text was expected.");
}

void SettingsStore::WriteText(const std::string& section, const std::string& name, const std::string& text) {
  Write(section, name, StoredValue::Text(text));
}

bool SettingsStore::ReadFlag(const std::string& section, const std::string& name, bool defaultValue) {
  // The text "1" or "0" from WriteFlag comes back through DecimalNumber; a stored 5 reads as true
  // as well.
  return ReadNumber(section, name, defaultValue ? 1 : 0) != 0;
}

void SettingsStore::WriteFlag(const std::string& section, const std::string& name, bool flag) {
  WriteText(section, name, flag ? "1" : "0");
}

}  // namespace tidewren::app
