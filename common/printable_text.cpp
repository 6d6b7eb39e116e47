/*
 * Makes bytes printable: control characters and malformed UTF-8 become visible escapes, while
 * other characters pass unchanged. PrintableText walks the input from the front and has
 * Utf8Sequence judge bytes from 0x80 up. Each round takes at least one byte, so the loop ends on
 * any input.
 */
#include "common/printable_text.h"

#include <cstdint>
#include <cstdio>

namespace tidewren::common {

namespace {

void AppendEscape(std::string& out, const char* format, unsigned value) {
  char escape[8];
  std::snprintf(escape, sizeof escape, format, value);
  out += escape;
}

// The length of the well-formed UTF-8 sequence at the start of `text` (2 to
// 4 bytes: no overlong forms, no surrogates, nothing above U+10FFFF), with
// its code point; 0 when there is none.
std::size_t Utf8Sequence(std::string_view text, std::uint32_t& codePoint) {
  const auto byte = [&text](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(0);
  std::size_t length = 0;
  std::uint32_t lowest = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, lowest = 0x80, codePoint = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, lowest = 0x800, codePoint = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, lowest = 0x10000, codePoint = lead & 0x07u;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    codePoint = (codePoint << 6) | (byte(i) & 0x3Fu);
  }
  // The lower bound catches overlong forms that the lead byte lets through: E0 80 AF decodes to
  // 0x2F, below 0x800.
  if (codePoint < lowest || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

std::string PrintableText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const auto byte = static_cast<std::uint8_t>(text.front());
    std::size_t taken = 1;
    if (byte < 0x20 || byte == 0x7F) {
      AppendEscape(out, "\\x%02X", byte);
    } else if (byte < 0x80) {
      out += text.front();
    } else {
      std::uint32_t codePoint = 0;
      taken = Utf8Sequence(text, codePoint);
      if (taken == 0) {
        // Only this byte is escaped and decoding resumes at the next, so E2 41 gives \xE2 and then
        // A.
        taken = 1;
        AppendEscape(out, "\\x%02X", byte);
      } else if (codePoint <= 0x9F) {
        AppendEscape(out, "\\u%04X", codePoint);
      } else {
        out.append(text.substr(0, taken));
      }
    }
    text.remove_prefix(taken);
  }
  return out;
}

}  // namespace tidewren::common
