// tidewren-cli in real time against tidewren-sim on a pseudo-terminal. Each
// test starts its own emulator, so the tests can run side by side.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "cli/dumps/dump_file.h"
#include "cli/json_reader.h"
#include "tests/cli/processes.h"

namespace tidewren::cli::testing {
namespace {

// Serves both as the device address that the model commands read and write and as the index of
// that byte in the saved memory image.
constexpr std::size_t kModelAddress = 0x24;

// Both variables are set before a test starts a process, because the emulator and the commands
// take them over from the test's environment when they are launched.
class CliOnPty : public ::testing::Test {
 protected:
  // Emulators announce their ports, and the commands keep their backups, in
  // directories of this test's own.
  void SetUp() override {
    ::setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
    ::setenv("XDG_DATA_HOME", dir_.File("data").c_str(), 1);
  }

  // The emulator's memory as a file; the tests that write to the device check it directly, without
  // going through the program's own read command.
  std::string Image() const { return dir_.File("memory.bin"); }
  // The vector is taken by value, so --save can be appended to the copy, after whatever model or
  // fault options the test gives.
  std::vector<std::string> SimArgs(std::vector<std::string> more) const {
    more.insert(more.end(), {"--save", Image()});
    return more;
  }

  TempDir dir_;
};

// Fails the test unless `texts` appear in `err` as whole lines, in this order.
void ExpectLinesInOrder(const std::string& err, const std::vector<std::string>& texts) {
  std::size_t from = 0;
  for (const std::string& text : texts) {
    // The newline pins the end of the line: a longer line that merely begins with the text does
    // not match.
    const std::size_t at = err.find(text + "\n", from);
    // A fatal assertion in a helper returns from the helper only; the calling test is marked as
    // failed but runs on.
    ASSERT_NE(at, std::string::npos) << "\"" << text << "\" missing or out of order in:\n" << err;
    // The next search starts at the newline that ended this match. "Searching for Interface" found
    // at 0 gives 23, so a text listed twice has to occur twice.
    from = at + text.size();
  }
}

TEST_F(CliOnPty, ProbeNamesTheModel) {
  // The last row is a code without a model name: the program then prints the code itself in
  // hexadecimal.
  const struct {
    const char* simModel;
    const char* printed;
  } cases[] = {{"vyper", "Vyper\n"}, {"gekko", "Gekko\n"}, {"0x42", "0x42\n"}};
  for (const auto& c : cases) {
    SimProcess sim(SimArgs({"--model", c.simModel}));
    const ProcessResult r = RunCli({"probe", "--port", sim.port()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, c.printed);
    ExpectLinesInOrder(r.err, {"Searching for Interface", "Comm Opened Successfully!"});
  }
  // With --quiet the progress lines checked above must vanish altogether, which leaves standard
  // error empty on success.
  SimProcess sim(SimArgs({"--model", "vyper"}));
  const ProcessResult r = RunCli({"probe", "--port", sim.port(), "--json", "--quiet"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(r.err.empty()) << r.err;
  JsonValue json;
  std::string error;
  ASSERT_TRUE(ParseJson(r.out, json, error)) << error;
  EXPECT_EQ(json.Find("code")->number, 0x0A);
  EXPECT_EQ(json.Find("model")->text, "Vyper");
}

TEST_F(CliOnPty, SetModelTurnsAGekkoIntoAVyperAndBack) {
  SimProcess sim(SimArgs({"--model", "gekko"}));
  ProcessResult r = RunCli({"set-model", "--port", sim.port(), "vyper"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "Vyper\n");
  ExpectLinesInOrder(r.err, {"Beginning Procedure", "Searching for Interface", "Comm Opened Successfully!",
                             "Setting Computer Type", "Finished"});
  // The size is asserted first so that indexing the byte at 0x24 stays in range. The emulator is
  // still running here, so this check needs the image to be saved after the write and not only at
  // exit.
  ASSERT_EQ(ReadFileBytes(Image()).size(), 0x10000u);
  EXPECT_EQ(ReadFileBytes(Image())[kModelAddress], 0x0A);

  r = RunCli({"set-model", "--port", sim.port(), "--delay", "3", "gekko"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "Gekko\n");
  ASSERT_TRUE(sim.Stop());
  EXPECT_EQ(ReadFileBytes(Image())[kModelAddress], 0x0D);
}

TEST_F(CliOnPty, SetModelIsNotFinishedUntilTheByteReadsBackAsWritten) {
  // The fault is a list because one row needs an option with a value and the other a single flag.
  struct Case {
    std::vector<std::string> fault;
    std::string error;
  };
  const std::vector<Case> cases = {
      // Answers: 1 the probe (whose reply is the backup's byte), 2 the write
      // enable, 3 the write, 4 the confirming read.
      {{"--bad-checksum", "4"}, "tidewren-cli: reading the model code at 0x24 back: Checksum Error"},
      {{"--drop-writes"}, "tidewren-cli: Can't Set Model: the model code at 0x24 reads 0x0D after the write, not 0x0A"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--model", "gekko"};
    args.insert(args.end(), c.fault.begin(), c.fault.end());
    SimProcess sim(SimArgs(args));
    const ProcessResult r = RunCli({"set-model", "--port", sim.port(), "vyper"});
    EXPECT_EQ(r.exitCode, 5) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
    // The progress line ahead of the error shows that the run got as far as setting the model and
    // did not fail at the probe.
    ExpectLinesInOrder(r.err, {"Setting Computer Type", c.error});
    EXPECT_EQ(r.err.find("Finished"), std::string::npos) << "reported done before the byte was read back:\n" << r.err;
  }
}

// probe takes the model code from the probe's reply; when that reply echoed
// another address it reads 0x24 on its own, and a failure of that read ends
// the command (exit 5) with nothing on standard output.
TEST_F(CliOnPty, ProbeReadsTheModelCodeItselfWhenTheProbesReplyWasNoReadingOfIt) {
  // With one wrong echo only the probe's reply is spoiled, and the separate read yields Gekko;
  // with two, that read gets a wrong echo as well and the command fails.
  const struct {
    const char* wrongEchoes;
    int exitCode;
    std::string out;
    std::string error;
  } cases[] = {
      {"1", 0, "Gekko\n", ""},
      {"2", 5, "", "tidewren-cli: reading the model code at 0x24: Bad Command Echo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wrongEchoes);
    SimProcess sim(SimArgs({"--model", "gekko", "--wrong-probe-echo", c.wrongEchoes}));
    const ProcessResult r = RunCli({"probe", "--port", sim.port()});
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_EQ(r.out, c.out);
    if (!c.error.empty()) {
      EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    }
  }
}

TEST_F(CliOnPty, ReadAndWriteRoundTripWithAndWithoutExtendedAccess) {
  SimProcess sim(SimArgs({}));
  // Bytes are hexadecimal with or without the 0x prefix: "12" is stored as 0x12. The address "40"
  // in the read below is likewise 0x40.
  ProcessResult r = RunCli({"write", "--port", sim.port(), "0x40", "12", "34", "0xAB"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(r.out.empty());
  r = RunCli({"read", "--port", sim.port(), "40", "3"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "0x0040: 12 34 AB\n");

  r = RunCli({"write", "--port", sim.port(), "--extended", "0x0100", "C0", "FF", "EE"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Five bytes from 0xFF cover 0xFF to 0x103: the three just written at 0x100 to 0x102 and one
  // neighbour on each side.
  r = RunCli({"read", "--port", sim.port(), "--extended", "--json", "0x00FF", "5"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  JsonValue json;
  std::string error;
  ASSERT_TRUE(ParseJson(r.out, json, error)) << error;
  EXPECT_EQ(json.Find("address")->number, 0xFF);
  // A reference into the parsed document, so json has to outlive the comparisons with the image at
  // the end.
  const std::vector<JsonValue>& bytes = json.Find("bytes")->items;
  ASSERT_EQ(bytes.size(), 5u);
  EXPECT_EQ(bytes[1].number, 0xC0);
  EXPECT_EQ(bytes[2].number, 0xFF);
  EXPECT_EQ(bytes[3].number, 0xEE);

  // Stopping the emulator first means the image read next is its final state.
  ASSERT_TRUE(sim.Stop());
  const std::vector<std::uint8_t> image = ReadFileBytes(Image());
  ASSERT_EQ(image.size(), 0x10000u);
  EXPECT_EQ(std::vector<std::uint8_t>(image.begin() + 0x40, image.begin() + 0x43),
            (std::vector<std::uint8_t>{0x12, 0x34, 0xAB}));
  EXPECT_EQ(std::vector<std::uint8_t>(image.begin() + 0x100, image.begin() + 0x103),
            (std::vector<std::uint8_t>{0xC0, 0xFF, 0xEE}));
  // The test never set the two neighbours, so it has no fixed values for them; what the read
  // reported is compared with the image instead.
  EXPECT_EQ(image[0xFF], bytes[0].number);
  EXPECT_EQ(image[0x103], bytes[4].number);
}

TEST_F(CliOnPty, AMissingPortListsThePortsThatAreThere) {
  // This emulator's port is never opened; it runs so that the hint has an announced port to list.
  SimProcess sim(SimArgs({}));
  const std::string missing = dir_.File("no-such-port");
  const ProcessResult r = RunCli({"probe", "--port", missing});
  EXPECT_EQ(r.exitCode, 3);
  ExpectLinesInOrder(r.err, {"Searching for Interface", "Unable to Open CommPort",
                             "tidewren-cli: Can't Open Com Port: " + missing + ": No such file or directory"});
  EXPECT_NE(r.err.find("hint: there is no " + missing + "; the ports on this machine: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(sim.port() + " (emulated)"), std::string::npos) << r.err;
}

TEST_F(CliOnPty, ABusyPortNamesItsHolder) {
  SimProcess sim(SimArgs({}));
  // O_CLOEXEC keeps the descriptor out of the program started below, so the test process alone
  // holds the port. O_NOCTTY keeps the terminal from becoming the test's controlling one.
  const int held = ::open(sim.port().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  // LOCK_NB makes a lock held elsewhere fail the test at once instead of blocking it. The lock
  // must last until the command has returned, hence the close only after the run.
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  const ProcessResult r = RunCli({"probe", "--port", sim.port()});
  ::close(held);
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_NE(r.err.find("Can't Open Com Port: " + sim.port() + ": Device or resource busy"), std::string::npos) << r.err;
  // The holder is this test itself, so the pid to expect is its own.
  EXPECT_NE(r.err.find("(pid " + std::to_string(::getpid()) + ")"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("ModemManager"), std::string::npos) << r.err;
}

// Opening the port succeeds here, so the exit status is 4, for the interface, and not the 3 of a
// port that cannot be opened.
TEST_F(CliOnPty, ASilentDeviceSaysThatNoByteCame) {
  SimProcess sim(SimArgs({"--silent"}));
  const ProcessResult r = RunCli({"probe", "--port", sim.port()});
  EXPECT_EQ(r.exitCode, 4);
  ExpectLinesInOrder(r.err, {"Searching for Interface", "The Interface was Not Detected", "Interface Not Found",
                             "tidewren-cli: The Interface was Not Detected on " + sim.port(),
                             "hint: no byte came back to any of the 4 probes"});
}

}  // namespace
}  // namespace tidewren::cli::testing
