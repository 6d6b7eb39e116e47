// A capture's note: its replay block read among the prose, and a block that
// lacks what a replay needs refused with what is missing.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/golden/capture_note.h"

namespace tidewren::testing {
namespace {

// The keys stand outside the fence too: "job: not this one" before it and "result: nor this" after
// it. A reader that took keys from anywhere would give the wrong job or a third result. The text
// has CRLF ends throughout, so a '\r' left on a value also fails the comparisons.
TEST(CaptureNoteTest, ReadsTheReplayBlockAmongTheProse) {
  const char* text =
      "# A capture\r\n\r\njob: not this one\r\n\r\n```replay\r\njob: set-model vyper\r\ndelay: 7\r\n"
      "result: probes: answered\r\nresult: written 0x0A, reads back 0x0A\r\n```\r\n\r\nresult: nor this\r\n";
  CaptureNote note;
  std::string error;
  ASSERT_TRUE(ReadCaptureNote(text, note, error)) << error;
  EXPECT_EQ(note.job, "set-model vyper");
  EXPECT_EQ(note.delay, 7);
  // The results keep their order, and "probes: answered" keeps the colon inside its value.
  EXPECT_EQ(note.result, (std::vector<std::string>{"probes: answered", "written 0x0A, reads back 0x0A"}));
}

// A note to refuse, with the whole error expected for it.
struct BadNote {
  const char* name;
  const char* text;
  const char* error;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BadNote; without it a failing case prints as raw bytes.
void PrintTo(const BadNote& note, std::ostream* out) { *out << note.name; }

// The first two differ in the fence: one has none, the other never closes. MisspeltKey also has no
// result line, yet the error expected is the one about the unknown line, so that one takes
// precedence.
const BadNote kBadNotes[] = {
    {"NoBlock", "# A capture\njob: probe\ndelay: 6\nresult: model 0x0D\n", "the note has no closed ```replay block"},
    {"Unclosed", "```replay\njob: probe\ndelay: 6\nresult: model 0x0D\n", "the note has no closed ```replay block"},
    {"NoJob", "```replay\ndelay: 6\nresult: model 0x0D\n```\n", "the replay block names no job"},
    {"NoDelay", "```replay\njob: probe\nresult: model 0x0D\n```\n", "the replay block gives no delay"},
    {"DelayNotANumber", "```replay\njob: probe\ndelay: six\nresult: model 0x0D\n```\n",
     "the replay block's delay is not a number: six"},
    {"NoResult", "```replay\njob: probe\ndelay: 6\n```\n", "the replay block gives no result"},
    {"MisspeltKey", "```replay\njob: probe\ndelay: 6\nresults: model 0x0D\n```\n",
     "the replay block has a line of no known kind: results: model 0x0D"},
};

class BadCaptureNoteTest : public ::testing::TestWithParam<BadNote> {};

TEST_P(BadCaptureNoteTest, IsRefusedWithWhatIsMissing) {
  CaptureNote note;
  std::string error;
  EXPECT_FALSE(ReadCaptureNote(GetParam().text, note, error));
  EXPECT_EQ(error, GetParam().error);
}

// The names become part of the test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Notes, BadCaptureNoteTest, ::testing::ValuesIn(kBadNotes),
                         [](const ::testing::TestParamInfo<BadNote>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tidewren::testing
