// The dump file: what dump writes, restore reads back exactly; the reader
// refuses every malformed or oversized file with a message naming the fault.
#include "cli/dumps/dump_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cli/dumps/image_forms.h"

namespace tidewren::cli {
namespace {

// Every byte of the image different, so that a byte landing on the wrong address shows.
ComputerData Filled() {
  ComputerData record{};
  // The cast keeps the low 8 bits: address 18 gives 0xFE, address 19 wraps to 0x05. As 7 is odd,
  // values repeat only after 256 addresses, and 0 would first come at address 128, past the image.
  // So no byte is 0, and a byte that was left out can be told from one that was kept.
  for (std::uint16_t a = 0; a <= kImageLast; ++a) SetImageByte(record, a, static_cast<std::uint8_t>(0x80 + a * 7));
  return record;
}

TEST(ImageForms, CoverTheBlocksTheyTransfer) {
  // The extended form takes the whole image, 0 to 112, which makes 113 addresses.
  EXPECT_EQ(FormAddresses(ImageForm::kExtended).size(), 113u);
  const auto plain = FormAddresses(ImageForm::kPlain);
  EXPECT_EQ(plain.size(), 46u + 30u);  // 30 to 75, 83 to 112
  // Checks the edges of the two plain blocks: 29 lies just before the first, 76 and 82 are the
  // ends of the gap between them, and 83 opens the second.
  EXPECT_FALSE(InForm(ImageForm::kPlain, 29));
  EXPECT_FALSE(InForm(ImageForm::kPlain, 76));
  EXPECT_FALSE(InForm(ImageForm::kPlain, 82));
  EXPECT_TRUE(InForm(ImageForm::kPlain, 83));
}

TEST(DumpFile, RoundTripKeepsEveryByteOfBothForms) {
  const ComputerData record = Filled();
  for (ImageForm form : {ImageForm::kPlain, ImageForm::kExtended}) {
    Dump dump;
    std::string error;
    ASSERT_TRUE(ParseDump(FormatDump(record, form), dump, error)) << error;
    EXPECT_EQ(ImageFormOf(dump.form), form);
    // Whole images must not come back as the partial form, which keeps its bytes in a list instead
    // of the record.
    EXPECT_NE(dump.form, DumpForm::kPartial);
    for (std::uint16_t a = 0; a <= kImageLast; ++a) {
      // Addresses outside the form must read as 0, not as what the source record held. In the
      // plain form, address 0x10 reads 0 although Filled() put 0xF0 there.
      EXPECT_EQ(ImageByte(dump.record, a), InForm(form, a) ? ImageByte(record, a) : 0) << "address " << a;
    }
    // DiveList is a pointer inside the record. The file can't carry one, so a parsed record must
    // leave it null.
    EXPECT_EQ(dump.record.DiveList, nullptr);
  }
}

TEST(DumpFile, WritesBytesByAddressAndWordsByValue) {
  ComputerData record{};
  record.ModelCode = 0x0D;
  // The number in the name is the decimal address: 92 is 0x5C, the key expected below. 4660 is
  // 0x1234, whose two bytes differ, so swapped bytes would give another number.
  record.Word92 = 4660;
  const std::string text = FormatDump(record, ImageForm::kPlain);
  EXPECT_NE(text.find("\"0x24\": \"0x0D\""), std::string::npos) << text;
  EXPECT_NE(text.find("\"0x5C\": 4660"), std::string::npos) << text;
  // 0x1E starts a word, so its key may appear with a plain number after it, but not with a quoted
  // hex byte as under "memory".
  EXPECT_EQ(text.find("\"0x1E\": \"0x"), std::string::npos) << "word bytes belong under words";
}

// A byte may be a number up to 255, a word a number up to 65535 or a hex
// string; either way what is read is written back and read again the same.
TEST(DumpFile, AcceptsBytesAndWordsUpToTheirLimitsAndRoundTripsThem) {
  // `from` must match the text of a zeroed plain dump exactly, spaces included, and `to` takes its
  // place. `value` is what the record must then hold at `address`.
  struct Case {
    const char* from;
    const char* to;
    std::uint16_t address;
    int value;
  } cases[] = {
      {"\"0x24\": \"0x00\"", "\"0x24\": 13", 0x24, 13},
      {"\"0x24\": \"0x00\"", "\"0x24\": 255", 0x24, 255},
      {"\"0x1E\": 0", "\"0x1E\": \"0xABCD\"", 0x1E, 0xABCD},
      {"\"0x1E\": 0", "\"0x1E\": 65535", 0x1E, 65535},
      {"\"0x1E\": 0", "\"0x1E\": \"0xFFFF\"", 0x1E, 0xFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    std::string text = FormatDump(ComputerData{}, ImageForm::kPlain);
    const std::size_t at = text.find(c.from);
    // Without this stop, a change in the formatter's layout would pass npos to replace, which
    // throws, and hide the real cause.
    ASSERT_NE(at, std::string::npos);
    text.replace(at, std::string(c.from).size(), c.to);
    Dump dump;
    std::string error;
    ASSERT_TRUE(ParseDump(text, dump, error)) << error;
    // The address decides how to read back: 0x1E starts a word and gives up to 65535, 0x24 is a
    // single byte.
    const int read = IsWordStart(c.address) ? WordValue(dump.record, c.address) : ImageByte(dump.record, c.address);
    EXPECT_EQ(read, c.value);
    Dump again;
    // This overload takes the form from the parsed dump itself, so the second round needs no form
    // passed along.
    ASSERT_TRUE(ParseDump(FormatDump(dump), again, error)) << error;
    // Compares the raw memory of both records, so a difference outside the edited address fails
    // too.
    EXPECT_EQ(std::memcmp(&again.record, &dump.record, sizeof dump.record), 0);
  }
}

// Shared by the whole-image and the partial tables. `name` ends the gtest name and `message` is a
// part of the expected error, so it can leave out the position.
struct BadDump {
  const char* name;
  std::string from;  // replaced in a good plain dump...
  std::string to;    // ...by this; an empty `from` replaces the whole text
  const char* message;
};

std::string Edited(const BadDump& edit) {
  std::string text = FormatDump(ComputerData{}, ImageForm::kPlain);
  // An empty `from` must be caught before the search, since find("") succeeds at 0 and would put
  // `to` in front of the good dump instead of replacing it.
  if (edit.from.empty()) return edit.to;
  const std::size_t at = text.find(edit.from);
  // This text is no dump, so ParseDump refuses it, but without the message the row expects: an
  // edit that no longer applies fails the test instead of passing unnoticed.
  if (at == std::string::npos) return "edit not found: " + edit.from;
  // Only the first match is replaced; an empty `to` deletes it. replace returns a reference to the
  // local text, which the return by value copies in time.
  return text.replace(at, edit.from.size(), edit.to);
}

class DumpRefused : public ::testing::TestWithParam<BadDump> {};

TEST_P(DumpRefused, WithAMessageThatNamesTheFault) {
  Dump dump;
  // A marker the edited dumps don't contain, as they start from a zeroed record. If the parser
  // wrote to the caller's dump before finding the fault, the model code would no longer be 0x77.
  dump.record.ModelCode = 0x77;
  std::string error;
  EXPECT_FALSE(ParseDump(Edited(GetParam()), dump, error));
  EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
  EXPECT_EQ(dump.record.ModelCode, 0x77) << "a refused file leaves the caller's dump alone";
}

// Each row should break one rule, so that its message can't come from another. Oversized is one
// byte past the limit and all spaces, so the size must be refused before the text is found to hold
// no value. DeepNesting has 10000 brackets, well under 65536 bytes, so it gets past the size check
// to the depth limit. Rows that delete or insert a member take care of the comma as well, or a
// syntax error would come first. HugeNumber has 20 digits, more than 64 bits can hold.
INSTANTIATE_TEST_SUITE_P(
    Table, DumpRefused,
    ::testing::Values(
        BadDump{"Empty", "", "", "unexpected end"},
        BadDump{"NotAnObject", "", "[1, 2]", "the dump must be an object"},
        BadDump{"Truncated", "\n  }\n}\n", "", "expected ',' or '}'"},
        BadDump{"UnterminatedString", "\"words\"", "\"words", "control character in a string"},
        BadDump{"TrailingText", "", "{} x", "unexpected text after"},
        BadDump{"Oversized", "", std::string(kDumpFileLimit + 1, ' '), "larger than 65536 bytes"},
        BadDump{"DeepNesting", "", std::string(10000, '['), "nested deeper than 32"},
        BadDump{"WrongFormat", "tidewren-dump", "something-else", "not a dump file"},
        BadDump{"WrongVersion", "\"version\": 1", "\"version\": 2", "\"version\" must be 1"},
        BadDump{"WrongForm", "\"plain\"", "\"whole\"", "\"form\" must be"},
        BadDump{"UnknownMember", "\"version\": 1", "\"version\": 1, \"extra\": 0", "unknown member \"extra\""},
        BadDump{"DuplicateMember", "\"version\": 1", "\"version\": 1, \"version\": 1", "\"version\" is given twice"},
        BadDump{"MissingMember", "\"version\": 1,", "", "\"version\" is missing"},
        BadDump{"MissingAddress", "\"0x24\": \"0x00\",", "", "memory 0x24 is missing"},
        BadDump{"DuplicateAddress", "\"0x24\": \"0x00\",", "\"0x24\": \"0x00\", \"0x24\": \"0x01\",",
                "memory 0x24 is given twice"},
        BadDump{"AddressOutsidePlainForm", "\"0x24\": \"0x00\",", "\"0x24\": \"0x00\", \"0x10\": \"0x00\",",
                "memory 0x10 is not part of a plain dump"},
        BadDump{"AddressOutsideImage", "\"0x24\": \"0x00\",", "\"0x24\": \"0x00\", \"0x71\": \"0x00\",",
                "not an address from 0x00 to 0x70"},
        BadDump{"WordByteUnderMemory", "\"0x24\": \"0x00\",", "\"0x24\": \"0x00\", \"0x1F\": \"0x00\",",
                "memory 0x1F belongs to a word"},
        BadDump{"ByteTooLarge", "\"0x24\": \"0x00\"", "\"0x24\": 256", "memory 0x24 must be from 0 to 255"},
        BadDump{"ByteNegative", "\"0x24\": \"0x00\"", "\"0x24\": -1", "memory 0x24 must be from 0 to 255"},
        BadDump{"ByteNotHex", "\"0x24\": \"0x00\"", "\"0x24\": \"0xG0\"", "is not a hexadecimal value"},
        BadDump{"ByteAsFraction", "\"0x24\": \"0x00\"", "\"0x24\": 1.5", "only whole numbers"},
        BadDump{"ByteAsBool", "\"0x24\": \"0x00\"", "\"0x24\": true", "must be a number or a hexadecimal string"},
        BadDump{"HugeNumber", "\"0x24\": \"0x00\"", "\"0x24\": 99999999999999999999", "number too large"},
        BadDump{"WordTooLarge", "\"0x1E\": 0", "\"0x1E\": 65536", "word 0x1E must be from 0 to 65535"},
        BadDump{"NoSuchWord", "\"0x1E\": 0", "\"0x1E\": 0, \"0x1F\": 0", "there is no word at 0x1F"},
        BadDump{"MissingWord", "\"0x1E\": 0,", "", "word 0x1E is missing"},
        BadDump{"WordsNotAnObject", "\"words\": {", "\"words\": [", "expected"}),
    [](const ::testing::TestParamInfo<BadDump>& info) { return std::string(info.param.name); });

// A backup of chosen addresses, anywhere in the memory, words' bytes among them.
Dump PartialBackup() {
  Dump dump;
  // In this form the bytes travel in dump.bytes; the record stays unused.
  dump.form = DumpForm::kPartial;
  // Ascending, as DumpAddresses is expected to list them. 0x1E and 0x1F are the two halves of a
  // word, 0x0100 lies past the image's last address 0x70, and 0xFFFF is the last address 16 bits
  // can name.
  dump.bytes = {{0x00, 0x11}, {0x1E, 0x12}, {0x1F, 0x34}, {0x24, 0x0D}, {0x0100, 0xC0}, {0xFFFF, 0xEE}};
  // Command, time, port and model, in that order. The model 0x0A differs on purpose from the byte
  // 0x0D at 0x24, so a reader that took one for the other would be caught.
  dump.backup = BackupInfo{"write", "2025-06-01T12:00:00.123Z", "/dev/ttyUSB0", 0x0A};
  return dump;
}

TEST(DumpFile, APartialBackupRoundTripsWithItsOrigin) {
  const Dump written = PartialBackup();
  const std::string text = FormatDump(written);
  EXPECT_NE(text.find("\"0x1F\": \"0x34\""), std::string::npos) << "a word's byte is a byte here\n" << text;
  // A partial dump may hold half a word, so it has no "words" at all, and the reader refuses one
  // that does.
  EXPECT_EQ(text.find("\"words\""), std::string::npos) << text;
  Dump read;
  std::string error;
  ASSERT_TRUE(ParseDump(text, read, error)) << error;
  EXPECT_EQ(read.form, DumpForm::kPartial);
  EXPECT_EQ(read.bytes, written.bytes);
  EXPECT_EQ(DumpAddresses(read), (std::vector<std::uint16_t>{0x00, 0x1E, 0x1F, 0x24, 0x0100, 0xFFFF}));
  // backup is optional and must be checked before the lines below go through it; reading an empty
  // one is undefined.
  ASSERT_TRUE(read.backup.has_value());
  EXPECT_EQ(read.backup->command, "write");
  EXPECT_EQ(read.backup->time, "2025-06-01T12:00:00.123Z");
  EXPECT_EQ(read.backup->port, "/dev/ttyUSB0");
  EXPECT_EQ(read.backup->model, 0x0A);
}

TEST(DumpFile, AWholeImageMayCarryABackupsOriginAndReadsAsBeforeWithout) {
  Dump written;
  // The origin is independent of the form: here it goes with a whole image, whose bytes stay in
  // the record.
  written.form = DumpForm::kExtended;
  written.record = Filled();
  written.backup = BackupInfo{"restore", "2025-06-01T12:00:00.123Z", "COM3", 0x0D};
  Dump read;
  std::string error;
  ASSERT_TRUE(ParseDump(FormatDump(written), read, error)) << error;
  ASSERT_TRUE(read.backup.has_value());
  EXPECT_EQ(read.backup->port, "COM3");
  // DumpByte reads a dump of whatever form. For a whole image it must agree with ImageByte on the
  // record, at all 113 addresses.
  for (std::uint16_t a = 0; a <= kImageLast; ++a) EXPECT_EQ(DumpByte(read, a), ImageByte(written.record, a)) << a;

  Dump plain;
  ASSERT_TRUE(ParseDump(FormatDump(Filled(), ImageForm::kPlain), plain, error)) << error;
  // The "backup" member may be absent from a whole image, which then reads as no origin instead of
  // an empty one.
  EXPECT_FALSE(plain.backup.has_value());
  // A whole image leaves the partial form's list empty, so its bytes are not held in two places.
  EXPECT_TRUE(plain.bytes.empty());
}

// Does for the partial backup what Edited does for a plain dump, but can't replace the whole text:
// an empty `from` would insert `to` at the front, so every row must name what it replaces.
std::string EditedBackup(const BadDump& edit) {
  std::string text = FormatDump(PartialBackup());
  const std::size_t at = text.find(edit.from);
  if (at == std::string::npos) return "edit not found: " + edit.from;
  return text.replace(at, edit.from.size(), edit.to);
}

class PartialDumpRefused : public ::testing::TestWithParam<BadDump> {};

TEST_P(PartialDumpRefused, WithAMessageThatNamesTheFault) {
  Dump dump;
  std::string error;
  EXPECT_FALSE(ParseDump(EditedBackup(GetParam()), dump, error));
  EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
}

// The edits rely on the values in PartialBackup(), so a change there must be carried over here.
// 0x10000 is one past the last address. The three time rows fail in different ways: one lacks the
// milliseconds, one has a letter among the digits, and one has the right shape but a month 99. "rm
// -rf" is refused for its form as a command's name, and 300 doesn't fit the model's single byte.
INSTANTIATE_TEST_SUITE_P(
    Table, PartialDumpRefused,
    ::testing::Values(
        BadDump{"WordsInAPartialDump", "\"memory\": {", "\"words\": {}, \"memory\": {", "a partial dump has no \"words\""},
        BadDump{"AddressPastTheMemory", "\"0xFFFF\"", "\"0x10000\"", "not an address from 0x00 to 0xFFFF"},
        BadDump{"ByteTooLarge", "\"0xFFFF\": \"0xEE\"", "\"0xFFFF\": 256", "memory 0xFFFF must be from 0 to 255"},
        BadDump{"BackupUnknownMember", "\"command\"", "\"extra\": 1, \"command\"", "unknown member \"extra\" in \"backup\""},
        BadDump{"BackupWithoutPort", "\"port\": \"/dev/ttyUSB0\",", "", "\"backup\" has no \"port\""},
        BadDump{"BackupTimeMalformed", "12:00:00.123Z", "12:00:00Z",
                "\"time\" must be a time that exists, as YYYY-MM-DDTHH:MM:SS.mmmZ"},
        BadDump{"BackupTimeNotDigits", "2025-06-01", "2025-0x-01", "\"time\" must be a time that exists"},
        BadDump{"BackupTimeImpossible", "2025-06-01T12:00:00.123Z", "9999-99-99T99:99:99.999Z",
                "\"time\" must be a time that exists"},
        BadDump{"BackupCommandNotAName", "\"command\": \"write\"", "\"command\": \"rm -rf\"",
                "\"command\" is not a command's name"},
        BadDump{"BackupModelTooLarge", "\"model\": \"0x0A\"", "\"model\": 300", "\"model\" must be from 0 to 255"},
        BadDump{"BackupPortNotText", "\"port\": \"/dev/ttyUSB0\"", "\"port\": 3", "\"port\" must be a string"}),
    [](const ::testing::TestParamInfo<BadDump>& info) { return std::string(info.param.name); });

TEST(DumpFile, APartialDumpHoldsAtLeastOneAddress) {
  Dump dump;
  std::string error;
  // Written by hand, with format, version and form all valid, so the empty "memory" is the fault
  // that gets reported. A whole image would instead be refused for the first address it lacks.
  const std::string empty =
      R"({"format": "tidewren-dump", "version": 1, "form": "partial", "memory": {}})";
  EXPECT_FALSE(ParseDump(empty, dump, error));
  EXPECT_NE(error.find("\"memory\" of a partial dump holds no address"), std::string::npos) << error;
}

}  // namespace
}  // namespace tidewren::cli
