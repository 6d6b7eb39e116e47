// Outside text made safe for a terminal: control characters and malformed
// UTF-8 come out as visible escapes, everything else as it was.
#include "common/printable_text.h"

#include <gtest/gtest.h>

namespace tidewren::common {
namespace {

TEST(PrintableText, EscapesControlsAndMalformedUtf8Only) {
  const struct {
    const char* what;
    std::string in;
    std::string out;
  } cases[] = {
      {"plain text and a Windows path", "COM3: C:\\dumps\\a.json", "COM3: C:\\dumps\\a.json"},
      {"clear screen and retitle", "x\x1b[2J\x1b]0;owned\x07y", "x\\x1B[2J\\x1B]0;owned\\x07y"},
      {"line breaks, tab, DEL, NUL", std::string("a\r\nb\tc\x7f" "d\0e", 10), "a\\x0D\\x0Ab\\x09c\\x7Fd\\x00e"},
      {"UTF-8 letters and a 4-byte sign", "Gr\xc3\xb6\xc3\x9f" "e \xf0\x9f\x90\xa0", "Gr\xc3\xb6\xc3\x9f" "e \xf0\x9f\x90\xa0"},
      {"C1 control CSI as UTF-8", "a\xc2\x9b" "2J", "a\\u009B2J"},
      {"C1 control CSI as a lone byte", "a\x9b" "2J", "a\\x9B2J"},
      {"sequence cut short at the end", "a\xe2\x82", "a\\xE2\\x82"},
      {"overlong slash", "\xc0\xaf", "\\xC0\\xAF"},
      {"surrogate", "\xed\xa0\x80", "\\xED\\xA0\\x80"},
      {"above U+10FFFF", "\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PrintableText(c.in), c.out) << c.what;
  }
}

}  // namespace
}  // namespace tidewren::common
