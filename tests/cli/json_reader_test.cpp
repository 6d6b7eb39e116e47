// The JSON reader beneath the dump file: strings with every escape, whole
// numbers only, and errors that point at the line and column of the fault.
#include "cli/json_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace tidewren::cli {
namespace {

// Runs ParseJson on literal texts and checks either the JsonValue tree it fills or the exact
// message it leaves in the error string. The accepting tests read back decoded strings, numbers,
// member order and places; the refusing ones compare the whole message, so wording, line and
// column are all fixed here. Small faults are rows of the BadJson table, which one parameterized
// test runs one by one. Lines and columns start at 1, and columns count bytes: a byte order mark
// takes up three of them.
TEST(JsonReader, DecodesEscapesAndSurrogatePairs) {
  JsonValue value;
  std::string error;
  // The raw string hands the backslashes to the parser as they stand. The pair d83d, de00 must
  // become one code point, 0x10000 + 0x3D * 0x400 + 0x200 = U+1F600, which is four bytes in UTF-8.
  ASSERT_TRUE(ParseJson(R"(["a\"b\\c\/\n\t", "\u00e9\ud83d\ude00", "\u0000"])", value, error)) << error;
  ASSERT_EQ(value.items.size(), 3u);
  EXPECT_EQ(value.items[0].text, "a\"b\\c/\n\t");
  EXPECT_EQ(value.items[1].text, "\xC3\xA9\xF0\x9F\x98\x80");
  // Built by length, because a plain "\0" literal would compare as an empty text.
  EXPECT_EQ(value.items[2].text, std::string(1, '\0'));
}

TEST(JsonReader, KeepsMembersInFileOrderWithTheirPlace) {
  JsonValue value;
  std::string error;
  ASSERT_TRUE(ParseJson("{\n  \"b\": -12,\n  \"a\": null\n}", value, error)) << error;
  ASSERT_EQ(value.members.size(), 2u);
  // "b" stands first in the text but would sort after "a", so a sorted container would fail here.
  EXPECT_EQ(value.members[0].name, "b");
  EXPECT_EQ(value.Find("b")->number, -12);
  EXPECT_EQ(value.Find("b")->line, 2);
  // The place is that of the value, not of its name: two spaces, "b" in quotes, the colon and a
  // space fill columns 1 to 7, and the minus sign stands at 8.
  EXPECT_EQ(value.Find("b")->column, 8);
  EXPECT_EQ(value.Find("a")->kind, JsonValue::Kind::kNull);
}

TEST(JsonReader, TakesWholeNumbersThatFitIn64Bits) {
  JsonValue value;
  std::string error;
  ASSERT_TRUE(ParseJson("[9223372036854775807, -9223372036854775808, -0]", value, error)) << error;
  EXPECT_EQ(value.items[0].number, INT64_MAX);
  // The lowest value has a magnitude one above INT64_MAX, so reading the digits as a positive
  // int64 and negating afterwards would overflow.
  EXPECT_EQ(value.items[1].number, INT64_MIN);
  EXPECT_EQ(value.items[2].number, 0);
  // The first two are one past either end of the range. The third is 2 to the 64th, which would
  // wrap to 0 in an unsigned 64-bit sum and pass for a small number.
  for (const char* tooLarge : {"9223372036854775808", "-9223372036854775809", "18446744073709551616"}) {
    EXPECT_FALSE(ParseJson(tooLarge, value, error)) << tooLarge;
    EXPECT_EQ(error, "line 1, column 1: number too large") << tooLarge;
  }
  // 400 digits are beyond a double's range as well. The leading space moves the number, and with
  // it the reported column, to 2.
  EXPECT_FALSE(ParseJson(" " + std::string(400, '9'), value, error));
  EXPECT_EQ(error, "line 1, column 2: number too large");
}

TEST(JsonReader, NestsUpToTheLimit) {
  // nested(2) gives "[[]]": well formed at any depth, so depth is the one thing that can be
  // refused.
  const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  JsonValue value;
  std::string error;
  EXPECT_TRUE(ParseJson(nested(kJsonMaxDepth), value, error)) << error;
  EXPECT_FALSE(ParseJson(nested(kJsonMaxDepth + 1), value, error));
  // Column 33 is the first bracket past the limit. The figures are written out, so a change of
  // kJsonMaxDepth needs a change here too.
  EXPECT_EQ(error, "line 1, column 33: nested deeper than 32 levels");
}

struct BadJson {
  // A std::string rather than a pointer, so that a row can hold a zero byte; such rows pass the
  // length explicitly.
  std::string text;
  const char* message;
};

class JsonRefused : public ::testing::TestWithParam<BadJson> {};

TEST_P(JsonRefused, AtTheRightPlace) {
  JsonValue value;
  std::string error;
  EXPECT_FALSE(ParseJson(GetParam().text, value, error));
  EXPECT_EQ(error, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Table, JsonRefused,
    ::testing::Values(BadJson{"{\n  \"a\": 1,\n}", "line 3, column 1: expected a member name in double quotes"},
                      BadJson{"[1 2]", "line 1, column 4: expected ',' or ']'"},
                      BadJson{"{\"a\" 1}", "line 1, column 6: expected ':'"},
                      BadJson{"\"tab\there\"", "line 1, column 5: control character in a string"},
                      BadJson{"\"\\ud800\"", "line 1, column 8: \\u escape with a high surrogate needs a low one after it"},
                      BadJson{"\"\\udc00\"", "line 1, column 7: \\u escape starts with a low surrogate"},
                      BadJson{"\"\\x\"", "line 1, column 3: unknown escape in a string"},
                      BadJson{"\"\\", "line 1, column 3: unterminated string"},
                      BadJson{"012", "line 1, column 1: a number must not start with 0"},
                      BadJson{"-", "line 1, column 2: a number needs digits"},
                      BadJson{"1e5", "line 1, column 2: only whole numbers are allowed"},
                      BadJson{"nul", "line 1, column 1: unexpected character 'n'"},
                      // The places of later values, past escaped quotes, arrays and a byte order mark.
                      BadJson{"{\"a\\\"b\": [1, \"x\\ty\"],\n \"c\": 1.5}",
                              "line 2, column 8: only whole numbers are allowed"},
                      BadJson{"[0, 012]", "line 1, column 5: a number must not start with 0"},
                      BadJson{"\xEF\xBB\xBF{\"a\": tru}", "line 1, column 10: unexpected character 't'"},
                      BadJson{"[1e400]", "line 1, column 3: only whole numbers are allowed"},
                      BadJson{"[1, 2", "line 1, column 6: expected ',' or ']'"},
                      BadJson{"[\"\xFF\"]", "line 1, column 3: a string that is not UTF-8"},
                      BadJson{std::string("{}\0{}", 5),
                              "line 1, column 3: unexpected text after the end of the JSON value"},
                      BadJson{std::string("[1, \0]", 6), "line 1, column 5: unexpected character byte 0x00"},
                      // Faults inside strings, told apart by where they stand: in a \u escape a
                      // control character is a missing hex digit; member names and later items too.
                      BadJson{"\"\\u12g4\"", "line 1, column 6: \\u needs four hexadecimal digits"},
                      BadJson{"\"\\u12\t4\"", "line 1, column 6: \\u needs four hexadecimal digits"},
                      BadJson{"[1, \"\\u00\"]", "line 1, column 10: \\u needs four hexadecimal digits"},
                      BadJson{"\"\\u00", "line 1, column 6: unterminated string"},
                      BadJson{"\"\\ud800\\u0041\"",
                              "line 1, column 13: \\u escape with a high surrogate needs a low one after it"},
                      BadJson{"\"\\ud800\\n\"", "line 1, column 9: \\u escape with a high surrogate needs a low one after it"},
                      BadJson{"\"\\ud83d\\ude00\\udc00\"", "line 1, column 19: \\u escape starts with a low surrogate"},
                      BadJson{"{\"a\tb\": 1}", "line 1, column 4: control character in a string"},
                      BadJson{"{\"a\": 1, \"\\q\": 2}", "line 1, column 12: unknown escape in a string"},
                      BadJson{"[\"\xC3" "A\"]", "line 1, column 4: a string that is not UTF-8"},
                      BadJson{"[\"\xC0\x80\"]", "line 1, column 3: a string that is not UTF-8"},
                      BadJson{"[\"\xED\xA0\x80\"]", "line 1, column 4: a string that is not UTF-8"},
                      BadJson{"[\"\xF4\x90\x80\x80\"]", "line 1, column 4: a string that is not UTF-8"},
                      BadJson{"{\"a\": -1e999}", "line 1, column 9: only whole numbers are allowed"}));

}  // namespace
}  // namespace tidewren::cli
