// The command line of tidewren-sim.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sim/tool/options.h"

namespace tidewren::sim {
namespace {

// Runs argument lists through ParseOptions and checks the resulting SimOptions or the error text.
// Parse puts a program name in front, where argv[0] belongs, and works on its own copy of the
// list, so the tables of cases stay unchanged. The array it passes has no closing null pointer, so
// the count alone marks its end. Most tests are tables whose rows each start from a fresh
// SimOptions and error string, with the failing row's option or value in the message.
bool Parse(std::vector<const char*> args, SimOptions& options, std::string& error) {
  args.insert(args.begin(), "tidewren-sim");
  return ParseOptions(static_cast<int>(args.size()), args.data(), options, error);
}

TEST(SimOptions, ModelNamesAndNumbers) {
  struct Case {
    const char* value;
    std::uint8_t model;
  };
  // Besides the two names, a model may be a number, and 0x10 shows that it need not be one of the
  // named models. "010" must give 10, where octal reading would give 8, while "0x010" gives 16.
  for (const Case c : {Case{"vyper", 0x0A}, Case{"gekko", 0x0D}, Case{"0x0A", 0x0A}, Case{"0X0d", 0x0D},
                      Case{"13", 0x0D}, Case{"010", 10}, Case{"0x010", 0x10}}) {
    SimOptions o;
    std::string error;
    ASSERT_TRUE(Parse({"--model", c.value}, o, error)) << c.value << ": " << error;
    EXPECT_EQ(o.model, c.model) << c.value;
    EXPECT_TRUE(o.modelGiven);
  }
}

TEST(SimOptions, ValuesReachTheirFieldsInBothSpellings) {
  SimOptions o;
  std::string error;
  // Options with values appear here both as one word with "=" and as two words, mixed with flags
  // that take no value, so a flag must not swallow the word after it.
  ASSERT_TRUE(Parse({"--latency=40", "--split", "--split-gap", "250", "--bad-checksum=2", "--stray", "3",
                     "--save", "/tmp/x.bin", "--link=/tmp/port", "--dives", "0", "--log", "--no-announce",
                     "--oversize-dive", "1", "--oversize-length", "0x30", "--drop-writes", "--silent-after=7",
                     "--garbage", "--unrequested-reply=650"},
                    o, error))
      << error;
  EXPECT_EQ(o.latencyMs, 40);
  EXPECT_TRUE(o.faults.split);
  // The option counts milliseconds but the field holds nanoseconds, hence the conversion in the
  // expected value.
  EXPECT_EQ(o.faults.splitGapNs, Milliseconds(250));
  EXPECT_EQ(o.faults.badChecksumAnswer, 2);
  EXPECT_EQ(o.faults.strayBytes, 3);
  EXPECT_EQ(o.save, "/tmp/x.bin");
  EXPECT_EQ(o.link, "/tmp/port");
  EXPECT_EQ(o.diveCount, 0u);
  EXPECT_TRUE(o.log);
  EXPECT_FALSE(o.announce);
  EXPECT_EQ(o.faults.oversizeLength, 0x30);
  EXPECT_TRUE(o.faults.dropWrites);
  EXPECT_EQ(o.faults.silentAfter, 7);
  EXPECT_TRUE(o.faults.garbage);
  EXPECT_EQ(o.faults.unrequestedReplyNs, Milliseconds(650));
  EXPECT_TRUE(o.port.empty());
  // The same SimOptions already took a link from the first line. That earlier link must not count
  // against --port here, although the two are refused when given together on one line.
  ASSERT_TRUE(Parse({"--port", "/dev/ttyGS0"}, o, error)) << error;
  EXPECT_EQ(o.port, "/dev/ttyGS0");
}

// Every numeric option reads decimal, or hex after 0x/0X; a leading zero is
// still decimal.
TEST(SimOptions, NumbersAreDecimalOrHexAfter0x) {
  struct Case {
    const char* option;
    const char* value;
    long long expected;
    // Lambdas without captures convert to this plain function pointer, so one table can read
    // fields of different types, each widened to long long.
    long long (*field)(const SimOptions&);
  };
  // Leading zeros are chosen to expose octal reading: "010" would become 8, and "0800" and "09"
  // are not valid octal at all. The seed rows sit on the largest accepted value, INT64_MAX, in
  // both notations. The split gap is divided by Milliseconds(1) to turn the stored nanoseconds
  // back into the 10 that was typed.
  const std::vector<Case> cases{
      {"--latency", "010", 10, [](const SimOptions& o) -> long long { return o.latencyMs; }},
      {"--latency", "0x10", 16, [](const SimOptions& o) -> long long { return o.latencyMs; }},
      {"--command-gap", "0800", 800, [](const SimOptions& o) -> long long { return o.commandGapMs; }},
      {"--memory-seed", "9223372036854775807", INT64_MAX,
       [](const SimOptions& o) -> long long { return static_cast<long long>(o.memorySeed); }},
      {"--memory-seed", "0x7FFFFFFFFFFFFFFF", INT64_MAX,
       [](const SimOptions& o) -> long long { return static_cast<long long>(o.memorySeed); }},
      {"--dives", "09", 9, [](const SimOptions& o) -> long long { return static_cast<long long>(o.diveCount); }},
      {"--dive-seed", "0017", 17, [](const SimOptions& o) -> long long { return static_cast<long long>(o.diveSeed); }},
      {"--answer-from-probe", "010", 10, [](const SimOptions& o) -> long long { return o.faults.answerFromProbe; }},
      {"--bad-checksum", "010", 10, [](const SimOptions& o) -> long long { return o.faults.badChecksumAnswer; }},
      {"--split-at", "010", 10, [](const SimOptions& o) -> long long { return o.faults.splitAt; }},
      {"--split-gap", "010", 10,
       [](const SimOptions& o) -> long long { return o.faults.splitGapNs / Milliseconds(1); }},
      {"--cut-answer", "010", 10, [](const SimOptions& o) -> long long { return o.faults.cutAnswer; }},
      {"--cut-bytes", "010", 10, [](const SimOptions& o) -> long long { return o.faults.cutBytes; }},
      {"--stray", "010", 10, [](const SimOptions& o) -> long long { return o.faults.strayBytes; }},
      {"--stray-value", "0XeE", 0xEE, [](const SimOptions& o) -> long long { return o.faults.strayValue; }},
      {"--stray-value", "0255", 255, [](const SimOptions& o) -> long long { return o.faults.strayValue; }},
      {"--silent-in-dive", "010", 10, [](const SimOptions& o) -> long long { return o.faults.silentInDive; }},
      {"--oversize-dive", "010", 10, [](const SimOptions& o) -> long long { return o.faults.oversizeDive; }},
      {"--oversize-length", "010", 10, [](const SimOptions& o) -> long long { return o.faults.oversizeLength; }},
  };
  for (const Case& c : cases) {
    SimOptions o;
    std::string error;
    // Each option stands alone on its line, so a detail such as --split-gap or --stray-value must
    // be accepted without the flag it belongs to.
    ASSERT_TRUE(Parse({c.option, c.value}, o, error)) << c.option << " " << c.value << ": " << error;
    EXPECT_EQ(c.field(o), c.expected) << c.option << " " << c.value;
  }
}

TEST(SimOptions, BadCommandLinesAreRefusedWithTheReason) {
  struct Case {
    std::vector<const char*> args;
    const char* says;
  };
  // The rows cover malformed numbers, values just out of range, and misplaced or missing values.
  // 9223372036854775808 is one more than INT64_MAX. "0256" must be refused as decimal 256, since
  // octal reading would make it 174 and let it through. "--latency=" followed by "5" has an empty
  // value: the "=" settles it, and the next word is not taken instead.
  const std::vector<Case> cases{
      {{"--model", "nautilus"}, "--model"},
      {{"--model", "256"}, "--model"},
      {{"--latency", "-1"}, "--latency"},
      {{"--latency", "5ms"}, "--latency"},
      {{"--latency", "+5"}, "--latency"},
      {{"--latency", " 5"}, "--latency"},
      {{"--latency", "5 "}, "--latency"},
      {{"--latency", ""}, "--latency"},
      {{"--latency", "0x"}, "--latency"},
      {{"--latency", "0x-1"}, "--latency"},
      {{"--latency", "-0x1"}, "--latency"},
      {{"--latency", "0b1"}, "--latency"},
      {{"--latency", "1e3"}, "--latency"},
      {{"--latency", "0x1g"}, "--latency"},
      {{"--memory-seed", "9223372036854775808"}, "--memory-seed"},
      {{"--memory-seed", "0x8000000000000000"}, "--memory-seed"},
      {{"--dive-seed", "99999999999999999999999"}, "--dive-seed"},
      {{"--model", "0256"}, "--model"},
      {{"--model", "0x100"}, "--model"},
      {{"--stray-value", "0x1FF"}, "--stray-value"},
      {{"--latency"}, "needs a value"},
      {{"--oversize-length", "256"}, "--oversize-length"},
      {{"--silent=1"}, "--silent"},
      {{"--silent=true"}, "bad value for --silent: \"true\""},
      {{"--silent="}, "bad value for --silent: \"\""},
      {{"--latency="}, "bad value for --latency: \"\""},
      {{"--latency=", "5"}, "bad value for --latency: \"\""},
      {{"-hx"}, "unexpected argument \"-hx\""},
      {{"--"}, "unknown option --"},
      {{"--frobnicate"}, "unknown option"},
      {{"port"}, "unexpected argument"},
      {{"--port", "/dev/ttyS1", "--link", "/tmp/dc"}, "--link cannot go with --port"},
      {{"--silent-after", "-1"}, "--silent-after"},
  };
  for (const Case& c : cases) {
    SimOptions o;
    std::string error;
    EXPECT_FALSE(Parse(c.args, o, error)) << c.args[0];
    // Only a part of the message has to match, so a row may give just the option's name or the
    // whole reason.
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

// The first fault on the line is the one named, whatever kind it is.
TEST(SimOptions, TheFirstFaultIsNamed) {
  struct Case {
    std::vector<const char*> args;
    const char* says;
  };
  // A range error counts at its place on the line, so 0x1FF is reported even with --help after it.
  // Nor does an earlier -h stop the parsing: --frob=1 is still refused, and the message names the
  // option without its "=1".
  const std::vector<Case> cases{
      {{"--frob", "--latency", "x"}, "unknown option --frob"},
      {{"--latency", "x", "--frob"}, "bad value for --latency: \"x\""},
      {{"port", "--latency"}, "unexpected argument \"port\""},
      {{"--stray", "1", "--stray-value", "0x1FF", "--help"}, "bad value for --stray-value: \"0x1FF\""},
      {{"-h", "--frob=1"}, "unknown option --frob"},
  };
  for (const Case& c : cases) {
    SimOptions o;
    std::string error;
    EXPECT_FALSE(Parse(c.args, o, error)) << c.args[0];
    // The whole message is compared, so a second fault added to the text would fail too.
    EXPECT_EQ(error, c.says);
  }
}

// A value is the next word whatever it looks like; "-h" alone is --help.
TEST(SimOptions, AValueMayLookLikeAnOption) {
  SimOptions o;
  std::string error;
  // --link takes the first "-h" and --save takes "--log", which leaves only the last "-h" in an
  // option's place. That is why log stays false while help becomes true.
  ASSERT_TRUE(Parse({"--link", "-h", "--save", "--log", "-h"}, o, error)) << error;
  EXPECT_EQ(o.link, "-h");
  EXPECT_EQ(o.save, "--log");
  EXPECT_FALSE(o.log);
  EXPECT_TRUE(o.help);
}

TEST(SimOptions, HelpNamesEveryOptionItAccepts) {
  const std::string help = HelpText();
  // The space after names such as "--memory " and "--split " keeps longer options from matching
  // for them: without it, "--memory-seed" would satisfy the search for "--memory".
  for (const char* name : {"--model", "--latency", "--command-gap", "--memory ", "--memory-seed", "--dives",
                           "--dive-seed", "--dive-file", "--link", "--save", "--log", "--no-announce",
                           "--silent ", "--answer-from-probe", "--bad-checksum", "--wrong-write-count", "--drop-writes",
                           "--split ", "--split-at", "--split-gap", "--cut-answer", "--cut-bytes", "--stray ",
                           "--stray-value", "--silent-in-dive", "--oversize-dive", "--oversize-length",
                           "--help"}) {
    EXPECT_NE(help.find(name), std::string::npos) << name;
  }
  for (const char* line_start = help.c_str(); *line_start != '\0';) {
    const char* end = std::strchr(line_start, '\n');
    if (end == nullptr) break;
    // The difference of the pointers is the line's length in bytes without its newline, so a line
    // of exactly 100 still passes.
    EXPECT_LE(end - line_start, 100) << std::string(line_start, end);
    line_start = end + 1;
  }
}

}  // namespace
}  // namespace tidewren::sim
