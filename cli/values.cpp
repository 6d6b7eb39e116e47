/*
 * Reads the values a user types and writes addresses back as hexadecimal text. The hexadecimal
 * parsers have HexDigits check the characters and HexValue work out the number, then apply their
 * own limit; the decimal ones hand their range to ParseDecimal. The parsers offered to callers set
 * their result only after the checks have passed, so on false it is unchanged and `error` says
 * why.
 */
#include "cli/values.h"

#include <cctype>
#include <cstdio>

namespace tidewren::cli {

namespace {

// Digits of a hexadecimal number, "0x" taken off; false when there are none or
// a character is not a hex digit.
bool HexDigits(const std::string& text, std::string& digits) {
  digits = text;
  // "0x24" becomes "24". A bare "0x" is too short to lose its prefix, so the 'x' stays and the
  // digit check refuses it.
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) digits.erase(0, 2);
  if (digits.empty()) return false;
  for (char c : digits) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// The value of hex digits, saturating so that any long number reads as too large.
std::uint64_t HexValue(const std::string& digits) {
  std::uint64_t value = 0;
  for (char c : digits) {
    // Relies on HexDigits having refused all other characters: 'F' is lowered to 'f' and gives 'f'
    // - 'a' + 10 = 15.
    const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10;
    // The value stops growing once it is above 0xFFFFFFFF. A 1 with twenty zeros stays at
    // 0x100000000 instead of wrapping round to a small number that would pass the callers' limits.
    value = value > 0xFFFFFFFFull ? value : value * 16 + static_cast<std::uint64_t>(digit);
  }
  return value;
}

bool ParseDecimal(const std::string& text, long low, long high, const char* what, int& out, std::string& error) {
  // Nine digits reach 999999999 at most, which fits a 32-bit long, so std::stol cannot go out of
  // range. Signs and spaces are refused, and leading zeros count towards the nine.
  bool digitsOnly = !text.empty() && text.size() <= 9;
  for (char c : text) digitsOnly = digitsOnly && std::isdigit(static_cast<unsigned char>(c));
  // std::stol throws on text without a number, so it is called only when the digit check has
  // passed.
  const long value = digitsOnly ? std::stol(text) : -1;
  if (!digitsOnly || value < low || value > high) {
    error = std::string(what) + " must be a whole number from " + std::to_string(low) + " to " +
            std::to_string(high) + ", not \"" + text + "\"";
    return false;
  }
  out = static_cast<int>(value);
  return true;
}

}  // namespace

bool ParseAddress(const std::string& text, std::uint32_t& address, std::string& error) {
  std::string digits;
  if (!HexDigits(text, digits)) {
    error = "\"" + text + "\" is not a hexadecimal address";
    return false;
  }
  const std::uint64_t value = HexValue(digits);
  // The limit is on the value and not on the number of digits, so "00000024" is accepted as 0x24.
  if (value > 0xFFFF) {
    error = "address " + text + " is outside the memory (0x0000 to 0xFFFF)";
    return false;
  }
  address = static_cast<std::uint32_t>(value);
  return true;
}

bool ParseByte(const std::string& text, std::uint8_t& value, std::string& error) {
  std::string digits;
  if (!HexDigits(text, digits)) {
    error = "\"" + text + "\" is not a hexadecimal byte";
    return false;
  }
  const std::uint64_t parsed = HexValue(digits);
  if (parsed > 0xFF) {
    error = "byte " + text + " is larger than 0xFF";
    return false;
  }
  value = static_cast<std::uint8_t>(parsed);
  return true;
}

bool ParseCount(const std::string& text, int& count, std::string& error) {
  return ParseDecimal(text, 1, kMaxTransfer, "COUNT", count, error);
}

bool ParseDelay(const std::string& text, int& delay, std::string& error) {
  return ParseDecimal(text, protocol::kDelayMin, protocol::kDelayMax, "the delay", delay, error);
}

// Zero is allowed here, while ParseCount starts at 1.
bool ParseKeptCount(const std::string& text, int& kept, std::string& error) {
  return ParseDecimal(text, 0, kMaxKept, "the number of backups to keep", kept, error);
}

bool ParseModel(const std::string& text, std::uint8_t& code, std::string& error) {
  std::string lower;
  // std::tolower is undefined for negative values other than EOF, which a plain char outside ASCII
  // can be, hence the cast to unsigned char.
  for (char c : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "vyper") {
    code = kModelVyper;
  } else if (lower == "gekko") {
    code = kModelGekko;
  } else {
    error = "unknown model \"" + text + "\" (choose vyper or gekko)";
    return false;
  }
  return true;
}

std::string HexAddress(std::uint32_t address) {
  char text[16];
  std::snprintf(text, sizeof text, address > 0xFF ? "0x%04X" : "0x%02X", static_cast<unsigned>(address));
  return text;
}

}  // namespace tidewren::cli
