// The command line: what is accepted, and every mistake refused with a message
// before anything else happens.
#include "cli/arguments.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/help.h"
#include "cli/usage.h"
#include "tests/support/environment.h"

namespace tidewren::cli {
namespace {

using tidewren::testing::SetEnv;
using tidewren::testing::UnsetEnv;

// Puts a program name in front of the words, where argv[0] stands by convention, and hands them to
// ParseArguments as main would. The list is taken by value, so the insertion leaves the caller's
// words alone. The returned Failure is the verdict; what was understood lands in `in`.
Failure Parse(std::vector<std::string> words, Invocation& in) {
  words.insert(words.begin(), "tidewren-cli");
  std::vector<const char*> argv;
  // The pointers borrow from the strings in `words`, so they are taken only after the insertion,
  // which may move those strings. They die when this function returns, and the tests read `in`
  // after that, so it must not keep pointers into argv. No null pointer closes the array: argc
  // alone marks its end.
  for (const std::string& w : words) argv.push_back(w.c_str());
  return ParseArguments(static_cast<int>(argv.size()), argv.data(), in);
}

TEST(Arguments, ReadTakesHexAddressAndDecimalCount) {
  Invocation in;
  ASSERT_FALSE(Parse({"read", "--port", "/dev/ttyUSB0", "0x24", "16"}, in).failed());
  // Compared as pointers: FindCommand gives the row inside CommandTable itself, as
  // EveryRowIsComplete checks, so equality means the very same row.
  EXPECT_EQ(in.command, FindCommand("read"));
  EXPECT_EQ(in.port, "/dev/ttyUSB0");
  EXPECT_EQ(in.address, 0x24);
  // The two numbers have different bases: "0x24" is 36, while "16" is sixteen and not 0x16, which
  // would be 22.
  EXPECT_EQ(in.count, 16);
  // The line gives no --delay, so this is the default; an explicit value may run from 1 to 12.
  EXPECT_EQ(in.delay, 6);
}

TEST(Arguments, OptionsMayStandBeforeOrAfterTheCommand) {
  Invocation in;
  // The words left once the options are taken out are write's own: 30 is the address, 0x30 even
  // without a prefix, then ff, 0X0a and 1 are the bytes, in that order. The options between them
  // and the "--" before the last do not break the sequence.
  ASSERT_FALSE(Parse({"--json", "-q", "write", "30", "ff", "0X0a", "-p", "P", "--delay=12", "-x", "--", "1"}, in).failed());
  EXPECT_EQ(in.command, FindCommand("write"));
  EXPECT_TRUE(in.json);
  EXPECT_TRUE(in.quiet);
  EXPECT_TRUE(in.extended);
  EXPECT_EQ(in.delay, 12);
  EXPECT_EQ(in.address, 0x30);
  EXPECT_EQ(in.bytes, (std::vector<std::uint8_t>{0xFF, 0x0A, 0x01}));
}

TEST(Arguments, ShortOptionsGroupAndTakeTheirValueNextOrAttached) {
  Invocation in;
  // "-xqp" unpacks to -x, -q and -p. The letter that takes a value stands last, so its value is
  // the next word, and 0x10 is left as the address.
  ASSERT_FALSE(Parse({"read", "-xqp", "/dev/ttyUSB0", "0x10"}, in).failed());
  EXPECT_TRUE(in.extended);
  EXPECT_TRUE(in.quiet);
  EXPECT_EQ(in.port, "/dev/ttyUSB0");
  EXPECT_EQ(in.address, 0x10);
  Invocation attached;
  // After the flags v and q, p takes the rest of its word, so "/tmp/dc" is a path and not more
  // option letters; "-d3" gives 3 the same way. A second Invocation is used because quiet is
  // already true in the first and would prove nothing.
  ASSERT_FALSE(Parse({"-vqp/tmp/dc", "-d3", "probe"}, attached).failed());
  EXPECT_TRUE(attached.trace);
  EXPECT_TRUE(attached.quiet);
  EXPECT_EQ(attached.port, "/tmp/dc");
  EXPECT_EQ(attached.delay, 3);
}

TEST(Arguments, AfterTwoDashesEveryWordIsAnArgument) {
  Invocation in;
  // Before the "--" this word would start like the option -v. Both outcomes are checked: the word
  // arrives whole as the file name, and trace stays off.
  ASSERT_FALSE(Parse({"restore", "-p", "P", "--", "-v.json"}, in).failed());
  EXPECT_EQ(in.dumpFile, "-v.json");
  EXPECT_FALSE(in.trace);
}

// On Windows too, where CLI11 would otherwise take "/name" for an option.
TEST(Arguments, AWordBeginningWithASlashIsAnArgument) {
  Invocation in;
  ASSERT_FALSE(Parse({"restore", "-p", "P", "/tmp/dump.json"}, in).failed());
  EXPECT_EQ(in.dumpFile, "/tmp/dump.json");
}

TEST(Arguments, TraceIsTakenByEveryCommand) {
  // The flag stands in a different place in each line: short and last, long and before the
  // command, and with ports, which needs no --port.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"probe", "-p", "P", "-v"}, {"--trace", "dives", "-p", "P"}, {"ports", "--trace"}}) {
    Invocation in;
    ASSERT_FALSE(Parse(args, in).failed()) << args[0];
    EXPECT_TRUE(in.trace) << args[0];
  }
  Invocation in;
  ASSERT_FALSE(Parse({"probe", "-p", "P"}, in).failed());
  EXPECT_FALSE(in.trace);
  // A flag is refused with any "=value", even one that agrees with it; the table of refusals holds
  // --json to the same rule.
  EXPECT_TRUE(Parse({"probe", "-p", "P", "--trace=1"}, in).failed()) << "--trace takes no value";
}

TEST(Arguments, ExtendedReachesTheWholeMemory) {
  Invocation in;
  // 0xFFE0 plus 32 is 0x10000, so the last byte read is at 0xFFFF, the end of the memory. The same
  // count from FFF0 would reach 0x1000F and is refused in the table below.
  ASSERT_FALSE(Parse({"read", "-p", "P", "--extended", "FFE0", "32"}, in).failed());
  EXPECT_EQ(in.address, 0xFFE0);
  // 0x70 is the last start allowed without --extended, yet 32 bytes from there run on to 0x8F.
  ASSERT_FALSE(Parse({"read", "-p", "P", "0x70", "32"}, in).failed()) << "only the start address is held to the window";
}

TEST(Arguments, ModelNamesInAnyCase) {
  Invocation in;
  // The name is turned into the model's code at parsing, 0x0A for Vyper and 0x0D for Gekko. The
  // second parse reuses `in`, so it also shows that a later result replaces an earlier one.
  ASSERT_FALSE(Parse({"set-model", "-p", "P", "VYPER"}, in).failed());
  EXPECT_EQ(in.model, 0x0A);
  ASSERT_FALSE(Parse({"set-model", "-p", "P", "Gekko"}, in).failed());
  EXPECT_EQ(in.model, 0x0D);
}

TEST(Arguments, HelpWinsOverMistakes) {
  Invocation in;
  // Two mistakes in one line: "zz" is no hexadecimal address, and --port is not given. Neither is
  // reported once --help is there, and the command is still recorded, so the help can be about
  // read.
  ASSERT_FALSE(Parse({"read", "zz", "--help"}, in).failed());
  EXPECT_TRUE(in.help);
  EXPECT_EQ(in.command, FindCommand("read"));
}

TEST(Arguments, BackupsUndoAndTheBackupOptions) {
  Invocation in;
  ASSERT_FALSE(Parse({"undo", "-p", "P", "--force", "--no-backup", "-y", "20250601T120000.123Z-write-0a1b2c3d.json"}, in)
                   .failed());
  EXPECT_EQ(in.command, FindCommand("undo"));
  EXPECT_EQ(in.backupName, "20250601T120000.123Z-write-0a1b2c3d.json");
  EXPECT_TRUE(in.force);
  EXPECT_FALSE(in.backup);
  EXPECT_TRUE(in.yes);
  Invocation newest;
  ASSERT_FALSE(Parse({"undo", "-p", "P"}, newest).failed());
  // An empty name records that none was given, the case in which undo takes the newest backup.
  EXPECT_EQ(newest.backupName, "");
  EXPECT_FALSE(newest.force);
  EXPECT_TRUE(newest.backup) << "a backup is made unless --no-backup says not to";

  Invocation listing;
  ASSERT_FALSE(Parse({"backups"}, listing).failed());
  // No command line can produce -1, since "--prune -1" is refused below. That leaves it free to
  // mean "not asked for", while 0 is a real request to keep none.
  EXPECT_EQ(listing.prune, -1) << "without --prune nothing is deleted";
  ASSERT_FALSE(Parse({"backups", "--prune", "0"}, listing).failed());
  EXPECT_EQ(listing.prune, 0);
  for (const char* command : {"set-model", "write", "restore"}) {
    std::vector<std::string> words{command, "-p", "P", "--no-backup"};
    // Each command gets the fewest words it accepts: a model for set-model, an address and then a
    // byte for write, a file for restore. They follow --no-backup directly, which shows that the
    // flag does not swallow the next word.
    words.push_back(std::string(command) == "set-model" ? "vyper" : std::string(command) == "write" ? "40" : "f");
    if (std::string(command) == "write") words.push_back("1");
    Invocation taken;
    ASSERT_FALSE(Parse(words, taken).failed()) << command;
    EXPECT_FALSE(taken.backup) << command;
  }
}

// One refused command line, without the program name, and a fragment that its message must
// contain.
struct BadLine {
  std::vector<std::string> words;
  const char* message;
};

class ArgumentsRefused : public ::testing::TestWithParam<BadLine> {};

TEST_P(ArgumentsRefused, WithAMessageThatNamesTheFault) {
  Invocation in;
  const Failure f = Parse(GetParam().words, in);
  EXPECT_EQ(f.code, ExitCode::kUsage);
  // Only the fragment is looked for, so a row can state the part that matters to it and leave the
  // rest of the wording free.
  EXPECT_NE(f.message.find(GetParam().message), std::string::npos) << f.message;
}

// Many rows sit one step past a limit. 0x1D and 0x71 lie just outside 0x1E to 0x70, 10000 is one
// past 0xFFFF, and counts 0 and 33 enclose 1 to 32. The long write row holds the bytes 0 to 20 in
// hexadecimal, which is 33 of them. In "--delay -3" the -3 is taken as the value and refused for
// its range, not as an unknown option. "-qxp" shows that a letter inside a group is held to the
// command's options like a long one.
INSTANTIATE_TEST_SUITE_P(
    Table, ArgumentsRefused,
    ::testing::Values(
        BadLine{{}, "no command"},
        BadLine{{"frobnicate"}, "unknown command \"frobnicate\""},
        BadLine{{"probe"}, "needs --port"},
        BadLine{{"probe", "-p"}, "needs a value"},
        BadLine{{"probe", "-p", "P", "--bogus"}, "unknown option --bogus"},
        BadLine{{"probe", "-p", "P", "-qz"}, "unknown option -z"},
        BadLine{{"probe", "-qp"}, "needs a value"},
        BadLine{{"probe", "-qxp", "P"}, "--extended does not apply to probe"},
        BadLine{{"set-model", "-p", "P", "nemo"}, "unknown model \"nemo\""},
        BadLine{{"set-model", "-p", "P"}, "missing arguments"},
        BadLine{{"read", "-p", "P", "0x1D"}, "address 0x1D is outside 0x1E to 0x70"},
        BadLine{{"read", "-p", "P", "0x71"}, "address 0x71 is outside"},
        BadLine{{"read", "-p", "P", "-x", "10000"}, "outside the memory"},
        BadLine{{"read", "-p", "P", "-x", "FFF0", "32"}, "run past the end"},
        BadLine{{"read", "-p", "P", "0xZZ"}, "\"0xZZ\" is not a hexadecimal address"},
        BadLine{{"read", "-p", "P", "0x"}, "not a hexadecimal address"},
        BadLine{{"read", "-p", "P", "40", "33"}, "COUNT must be a whole number from 1 to 32"},
        BadLine{{"read", "-p", "P", "40", "0"}, "COUNT must be"},
        BadLine{{"read", "-p", "P", "40", "0x10"}, "COUNT must be"},
        BadLine{{"write", "-p", "P", "40"}, "missing arguments"},
        BadLine{{"write", "-p", "P", "40", "1G"}, "\"1G\" is not a hexadecimal byte"},
        BadLine{{"write", "-p", "P", "40", "100"}, "larger than 0xFF"},
        BadLine{{"write", "-p", "P", "40", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "a", "b", "c", "d", "e",
                 "f", "10", "11", "12", "13", "14", "15", "16", "17", "18", "19", "1a", "1b", "1c", "1d", "1e", "1f", "20"},
                "too many arguments"},
        BadLine{{"probe", "-p", "P", "--delay", "13"}, "delay must be a whole number from 1 to 12"},
        BadLine{{"probe", "-p", "P", "--delay", "-3"}, "delay must be"},
        BadLine{{"probe", "-p", "P", "--extended"}, "--extended does not apply to probe"},
        BadLine{{"dump", "-p", "P", "--yes"}, "--yes does not apply to dump"},
        BadLine{{"doctor", "-p", "P", "--extended"}, "--extended does not apply to doctor"},
        BadLine{{"doctor", "-p"}, "needs a value"},
        BadLine{{"ports", "--json=1"}, "takes no value"},
        BadLine{{"ports", "--json=false"}, "takes no value"},
        BadLine{{"restore", "-p", "P"}, "missing arguments"},
        BadLine{{"help", "nothing"}, "unknown command \"nothing\""},
        BadLine{{"probe", "-p", "P", "--no-backup"}, "--no-backup does not apply to probe"},
        BadLine{{"restore", "-p", "P", "--force", "f"}, "--force does not apply to restore"},
        BadLine{{"undo", "--prune", "2", "-p", "P"}, "--prune does not apply to undo"},
        BadLine{{"undo", "-p", "P", "one", "two"}, "too many arguments"},
        BadLine{{"undo"}, "undo needs --port"},
        BadLine{{"backups", "--prune"}, "needs a value"},
        BadLine{{"backups", "--prune", "-1"}, "the number of backups to keep must be a whole number from 0"},
        BadLine{{"backups", "--prune", "ten"}, "the number of backups to keep must be"},
        BadLine{{"backups", "old"}, "too many arguments"}));

// TIDEWREN_PORT stands in for --port; a given --port wins. Each case sets or
// clears the variable and puts back what was there.
struct PortFromEnvironment {
  // Becomes the last part of the test's name through the function at the end of the table, so it
  // must be unique and hold only letters, digits or underscores.
  const char* name;
  const char* variable;  // nullptr: not set
  std::vector<std::string> words;
  const char* port;      // the port chosen, or nullptr when the line is refused
};

// The variable belongs to the whole process, so it is set in SetUp, before the body parses, and
// put back in TearDown, which GoogleTest runs even when the body has failed.
class PortDefault : public ::testing::TestWithParam<PortFromEnvironment> {
 protected:
  void SetUp() override {
    // Copied before anything is changed, because setting or clearing a variable may invalidate the
    // pointer getenv returned.
    if (const char* before = std::getenv("TIDEWREN_PORT")) saved_ = before;
    if (GetParam().variable == nullptr) {
      UnsetEnv("TIDEWREN_PORT");
    } else {
      SetEnv("TIDEWREN_PORT", GetParam().variable);
    }
  }
  void TearDown() override {
    // An optional keeps "not set" apart from "set but empty", so each is put back as it was.
    if (saved_) {
      SetEnv("TIDEWREN_PORT", saved_->c_str());
    } else {
      UnsetEnv("TIDEWREN_PORT");
    }
  }

 private:
  std::optional<std::string> saved_;
};

TEST_P(PortDefault, ComesFromTheEnvironmentWhenNoPortIsGiven) {
  const PortFromEnvironment& c = GetParam();
  Invocation in;
  const Failure f = Parse(c.words, in);
  // A null port marks a line that must be refused. The message has to name both ways of giving a
  // port, and in.port must stay empty.
  if (c.port == nullptr) {
    EXPECT_EQ(f.code, ExitCode::kUsage);
    EXPECT_NE(f.message.find("needs --port PORT, or TIDEWREN_PORT"), std::string::npos) << f.message;
    EXPECT_TRUE(in.port.empty());
  } else {
    EXPECT_FALSE(f.failed()) << f.message;
    EXPECT_EQ(in.port, c.port);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, PortDefault,
    ::testing::Values(
        PortFromEnvironment{"VariableAlone", "/dev/ttyUSB1", {"probe"}, "/dev/ttyUSB1"},
        PortFromEnvironment{"VariableWithArguments", "/dev/ttyUSB1", {"read", "24", "4"}, "/dev/ttyUSB1"},
        PortFromEnvironment{"VariableWithOtherOptions", "/tmp/dc", {"dump", "-x", "--delay", "3"}, "/tmp/dc"},
        PortFromEnvironment{"LongOptionWins", "/dev/ttyUSB1", {"probe", "--port", "/dev/ttyACM0"}, "/dev/ttyACM0"},
        PortFromEnvironment{"ShortOptionWins", "/dev/ttyUSB1", {"-p", "/dev/ttyS0", "dives"}, "/dev/ttyS0"},
        PortFromEnvironment{"InlineOptionWins", "/dev/ttyUSB1", {"set-model", "--port=/tmp/x", "vyper"}, "/tmp/x"},
        PortFromEnvironment{"OptionWithoutVariable", nullptr, {"probe", "-p", "/dev/ttyS0"}, "/dev/ttyS0"},
        PortFromEnvironment{"DoctorTakesAGivenPort", "/dev/ttyUSB1", {"doctor", "-p", "/dev/ttyS0"}, "/dev/ttyS0"},
        PortFromEnvironment{"NeitherRefused", nullptr, {"probe"}, nullptr},
        // On Windows an empty value removes the variable: refused all the same.
        PortFromEnvironment{"EmptyVariableRefused", "", {"restore", "dump.json"}, nullptr}),
    [](const ::testing::TestParamInfo<PortFromEnvironment>& info) { return std::string(info.param.name); });

// Commands without a port take nothing from the variable, nor does doctor,
// which checks the link only on a port given.
TEST(PortDefaultIgnored, ByCommandsWithoutAPort) {
  SetEnv("TIDEWREN_PORT", "/dev/ttyUSB1");
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"ports"}, {"help", "probe"}, {"doctor"}, {"doctor", "--delay", "3"}}) {
    Invocation in;
    EXPECT_FALSE(Parse(words, in).failed());
    // An empty port shows that the variable was not picked up. The doctor line with --delay
    // matters here: an option about the link does not bring the variable in.
    EXPECT_TRUE(in.port.empty()) << words.front();
  }
  UnsetEnv("TIDEWREN_PORT");
}

// Each row of the table of commands is whole: a command is added with its row
// alone, and nothing else checks it.
TEST(CommandTable, EveryRowIsComplete) {
  // Taken by reference, since the next check compares addresses and a copy would have its own. If
  // two rows shared a name, the lookup would give one address for both, and at least one of them
  // would fail.
  for (const CommandEntry& command : CommandTable()) {
    const std::string name = command.name;
    EXPECT_EQ(FindCommand(name), &command) << name << ": one row per name";
    EXPECT_LE(command.words.fewest, command.words.most) << name;
    // Holds in both directions: a row that takes no words must have an empty argument text, and a
    // row that takes some must name them.
    EXPECT_EQ(command.words.most == 0, std::string(command.arguments).empty())
        << name << ": a command that takes words names them";
    EXPECT_NE(std::string(command.summary), "") << name;
    // Only help has neither a handler nor a help text of its own.
    EXPECT_EQ(command.run == nullptr, name == "help") << name;
    EXPECT_EQ(command.description == nullptr, name == "help") << name;
  }
}

// The usage lines come from the row: its name, its options in the order of
// the table of options, and its words.
TEST(CommandTable, UsageLinesNameTheRowsOptionsAndWords) {
  struct Expected {
    const char* name;
    const char* synopsis;
    const char* usage;
  };
  // The synopsis keeps the port and the words; the usage line adds the remaining options. Brackets
  // mark what may be left out: doctor runs without a port and so shows [--port PORT], where read
  // shows it bare.
  for (const Expected& e : {
           Expected{"ports", "ports", "tidewren-cli ports [--json]"},
           Expected{"doctor", "doctor [--port PORT]", "tidewren-cli doctor [--port PORT] [--delay N] [--json]"},
           Expected{"set-model", "set-model --port PORT vyper|gekko",
                    "tidewren-cli set-model --port PORT [--delay N] [--no-backup] [--json] vyper|gekko"},
           Expected{"read", "read --port PORT ADDRESS [COUNT]",
                    "tidewren-cli read --port PORT [--delay N] [--extended] [--json] ADDRESS [COUNT]"},
           Expected{"undo", "undo --port PORT [BACKUP]",
                    "tidewren-cli undo --port PORT [--delay N] [--yes] [--no-verify] [--no-backup] [--force] [--json] "
                    "[BACKUP]"},
           Expected{"backups", "backups", "tidewren-cli backups [--prune N] [--json]"},
           Expected{"help", "help [COMMAND]", "tidewren-cli help [--json] [COMMAND]"},
       }) {
    const CommandEntry* command = FindCommand(e.name);
    // Asserted, not expected, because the lines after it dereference the pointer.
    ASSERT_NE(command, nullptr) << e.name;
    EXPECT_EQ(Synopsis(*command), e.synopsis);
    EXPECT_EQ(UsageLine(*command), e.usage);
  }
  for (const CommandEntry& command : CommandTable()) {
    // The help row has no description, and adding a null pointer to a string is undefined, so it
    // is passed over.
    if (command.description == nullptr) continue;
    EXPECT_EQ(HelpText(&command), "Usage: " + UsageLine(command) + "\n\n" + command.description) << command.name;
  }
}

// A usage error names the command's synopsis.
TEST(CommandTable, AWrongNumberOfWordsShowsTheSynopsis) {
  Invocation in;
  // Compared whole, unlike the fragments in the table of refusals, so that the synopsis is shown
  // to close the message.
  EXPECT_EQ(Parse({"read", "-p", "P"}, in).message, "missing arguments; usage: read --port PORT ADDRESS [COUNT]");
  Invocation more;
  EXPECT_EQ(Parse({"probe", "-p", "P", "extra"}, more).message, "too many arguments; usage: probe --port PORT");
}

}  // namespace
}  // namespace tidewren::cli
