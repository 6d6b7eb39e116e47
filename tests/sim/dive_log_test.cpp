// Dive logs: the order of a dive's bytes on the line, generated logs, and the file format.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "host_decoder.h"
#include "sim/dive_log.h"

namespace tidewren::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Checks the order in which a dive goes over the line, the logs made from a seed and the text form
// of a log. SmallDive is worked out by hand, 24 bytes on the line; the first tests pass it through
// WireBytes and PopDive, or spoil it so that CheckDive refuses it. Generated logs go through the
// same functions, and through FormatDiveLog and back through ParseDiveLog. The parser's errors
// come from a table of bad files, each with a piece of the message it must bring.
Dive SmallDive() {
  Dive dive;
  for (std::size_t k = 0; k < dive.decoded.header.size(); ++k) dive.decoded.header[k] = static_cast<std::uint8_t>(0xA0 + k);
  dive.decoded.header[3] = 0x80;  // means nothing in a header
  dive.decoded.profile = {0x21, 0x22, 0x23};
  dive.decoded.trailer = {0x31, 0x32, 0x80, 0x34};
  // The host pushes these first, so they lie below the trailer on its stack and are never popped,
  // 0x80 or not.
  dive.earlier = {0xEE, 0x80};
  return dive;
}

TEST(DiveLog, WireOrderIsEarlierThenEachPartReversedFromTrailerToHeader) {
  const Bytes expected{0xEE, 0x80,                    // earlier bytes, as they are
                       0x34, 0x80, 0x32, 0x31,        // trailer, reversed
                       0x80,                          // marker
                       0x23, 0x22, 0x21,              // profile, reversed
                       0xAD, 0xAC, 0xAB, 0xAA, 0xA9, 0xA8, 0xA7,
                       0xA6, 0xA5, 0xA4, 0x80, 0xA2, 0xA1, 0xA0};  // header, reversed
  EXPECT_EQ(WireBytes(SmallDive()), expected);
  // The stack reverses the order again: the last byte, 0xA0, is popped first and becomes
  // header[0]. The header is popped by count, which passes over its 0x80. Then 0x21 0x22 0x23 run
  // up to the marker, and four more pops give the trailer.
  EXPECT_EQ(testing::PopDive(expected), SmallDive().decoded);
}

TEST(DiveLog, CheckDiveRefusesAMarkerInTheProfileAndWholePackets) {
  EXPECT_EQ(CheckDive(SmallDive()), "");
  Dive marker = SmallDive();
  // A host would take this byte for the marker, end the profile there and read the real marker as
  // the first trailer byte.
  marker.decoded.profile.push_back(0x80);
  EXPECT_NE(CheckDive(marker), "");
  Dive whole = SmallDive();  // 24 bytes; 8 more make 32
  // A length divisible by 32 leaves no short last packet to end the dive.
  whole.earlier.resize(whole.earlier.size() + 8);
  EXPECT_NE(CheckDive(whole), "");
}

TEST(DiveLog, GeneratedLogsAreSendableVariedAndDecodable) {
  const DiveLog log = GenerateDiveLog(42, 12);
  ASSERT_EQ(log.size(), 12u);
  std::set<std::size_t> sizes;
  bool headerMarker = false;
  for (const Dive& dive : log) {
    const Bytes wire = WireBytes(dive);
    EXPECT_EQ(CheckDive(dive), "");
    EXPECT_NE(wire.size() % 32, 0u);
    EXPECT_EQ(testing::PopDive(wire), dive.decoded);
    sizes.insert(wire.size());
    // Without such a header the logs would not catch a host that looks for the marker before it
    // has popped 14 bytes.
    headerMarker |= std::count(dive.decoded.header.begin(), dive.decoded.header.end(), 0x80) > 0;
  }
  EXPECT_LT(WireBytes(log[0]).size(), 32u) << "the first dive fits one packet";
  EXPECT_GT(WireBytes(log[1]).size(), 32u);
  EXPECT_GE(sizes.size(), 10u) << "lengths vary";
  EXPECT_TRUE(headerMarker) << "some header holds 0x80";
}

TEST(DiveLog, TheSameSeedGivesTheSameLog) {
  EXPECT_EQ(ExpectedDecoding(GenerateDiveLog(5, 4)), ExpectedDecoding(GenerateDiveLog(5, 4)));
  EXPECT_NE(ExpectedDecoding(GenerateDiveLog(5, 4)), ExpectedDecoding(GenerateDiveLog(6, 4)));
}

TEST(DiveLogFile, FormatAndParseGiveTheSameLog) {
  const DiveLog log = GenerateDiveLog(9, 4);
  DiveLog parsed;
  std::string error;
  ASSERT_TRUE(ParseDiveLog(FormatDiveLog(log), parsed, error)) << error;
  ASSERT_EQ(parsed.size(), log.size());
  // Wire bytes are compared because they include the earlier bytes, which a decoded dive leaves
  // out.
  for (std::size_t i = 0; i < log.size(); ++i) EXPECT_EQ(WireBytes(parsed[i]), WireBytes(log[i])) << i;
}

TEST(DiveLogFile, ReadsCommentsBlankLinesAndOptionalParts) {
  const std::string text =
      "# two dives\n"
      "dive\n"
      "  header 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0D   # lower or upper case\n"
      "\n"
      "  trailer 01 02 03 04\n"
      "dive\n"
      "  header 10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D\n"
      "  profile 7F 81\n"
      "  profile 00\n"
      "  trailer 80 80 80 80\n"
      "  earlier 5\n";
  DiveLog log;
  std::string error;
  ASSERT_TRUE(ParseDiveLog(text, log, error)) << error;
  ASSERT_EQ(log.size(), 2u);
  // A dive without a profile line has an empty profile and is no error.
  EXPECT_TRUE(log[0].decoded.profile.empty());
  EXPECT_EQ(log[0].decoded.header[13], 0x0D);
  // Profile lines add up in file order: 7F 81, then 00.
  EXPECT_EQ(log[1].decoded.profile, (Bytes{0x7F, 0x81, 0x00}));
  EXPECT_EQ(log[1].earlier, (Bytes{0x05}));
}

struct BadFile {
  const char* text;
  const char* says;  // part of the message
};

class DiveLogFileErrors : public ::testing::TestWithParam<BadFile> {};

TEST_P(DiveLogFileErrors, AreRefusedWithTheLineAndReason) {
  // Holds one dive beforehand, so a refusal that cleared or extended the log would show in its
  // size.
  DiveLog log = GenerateDiveLog(1, 1);
  std::string error;
  EXPECT_FALSE(ParseDiveLog(GetParam().text, log, error));
  EXPECT_NE(error.find(GetParam().says), std::string::npos) << error;
  EXPECT_EQ(log.size(), 1u) << "the log is left as it was";
}

INSTANTIATE_TEST_SUITE_P(
    Files, DiveLogFileErrors,
    ::testing::Values(
        BadFile{"dive\nheader 01 02\ntrailer 1 2 3 4\n", "14 bytes"},
        BadFile{"dive\nheader 0 1 2 3 4 5 6 7 8 9 A B C D\ntrailer 1 2 3\n", "4 bytes"},
        BadFile{"dive\nheader 0 1 2 3 4 5 6 7 8 9 A B C D\n", "lacks"},
        BadFile{"dive\nheader 0 1 2 3 4 5 6 7 8 9 A B C D\nprofile 80\ntrailer 1 2 3 4\n", "80"},
        BadFile{"dive\nheader 0 1 2 3 4 5 6 7 8 9 A B C D\ntrailer 1 2 3 4\n"
                "earlier 1 2 3 4 5 6 7 8 9 A B C D\n", "multiple of 32"},
        BadFile{"dive\nheader 0 1 2 3 4 5 6 7 8 9 A B C D\ndepth 3\n", "line 3: unknown keyword"},
        BadFile{"dive\nheader 0 1 2 3 4 5 6 7 8 9 A B C DX\n", "line 2"},
        BadFile{"dive\nheader 0 1 2 3 4 5 6 7 8 9 A B C 100\n", "not a hex byte"},
        BadFile{"header 0 1 2 3 4 5 6 7 8 9 A B C D\n", "before the first"}));

TEST(DiveLogFile, AMissingFileIsAnError) {
  DiveLog log;
  std::string error;
  EXPECT_FALSE(LoadDiveLog("/nonexistent/dives.txt", log, error));
  // The message must name the path, so that the user can tell which file failed.
  EXPECT_NE(error.find("/nonexistent/dives.txt"), std::string::npos);
}

}  // namespace
}  // namespace tidewren::sim
