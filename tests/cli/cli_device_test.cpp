// tidewren-cli's commands that write to the dive computer, the probe and the
// doctor's check of the link, run through the program's own dispatch
// (RunCommandLine) against the emulated dive computer on the simulated serial
// line, in virtual time: what they print, their exit status, what they send
// and what the dive computer holds afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "cli/dumps/dump_file.h"
#include "cli/dumps/image_forms.h"
#include "cli/json_writer.h"
#include "cli/run_command_line.h"
#include "procedures/pause.h"
#include "sim/command.h"
#include "sim/memory.h"
#include "tests/support/environment.h"
#include "tests/support/file_contents.h"
#include "tests/support/simulated_line.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text_lines.h"

#ifndef _WIN32
#include <filesystem>
#include <functional>
#include <iterator>

#include "tests/support/swapped_folder.h"
#endif

namespace tidewren::cli {
namespace {

using tidewren::testing::ReadFileText;
using tidewren::testing::SetEnv;
using tidewren::testing::SimulatedLine;
using tidewren::testing::TempDir;
using tidewren::testing::UnsetEnv;
using tidewren::testing::WriteFileText;

constexpr std::uint8_t kVyper = 0x0A;
constexpr std::uint8_t kGekko = 0x0D;

struct CliRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// The runs of memory the dive computer stored, in order.
class WriteLog final : public sim::DeviceListener {
 public:
  void MemoryWritten(std::uint16_t address, std::size_t count) override { writes.emplace_back(address, count); }
  std::vector<std::pair<std::uint16_t, std::size_t>> writes;
};

// "0x40", "0x0D": addresses and bytes as the program writes them.
std::string Hex(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value);
  return text;
}

using tidewren::testing::TextLines;

// The path a "Backed up ...: PATH" status names, or "".
std::string BackupPath(const std::string& err) {
  const std::string status = "Backed up the bytes about to be written: ";
  for (const std::string& line : TextLines(err)) {
    if (line.rfind(status, 0) == 0) return line.substr(status.size());
  }
  return "";
}

class CliOnSimulatedLine : public ::testing::Test, public SimulatedLine {
 protected:
  void SetUp() override {
    device.memory() = sim::Memory::Generated(2024, kGekko);
    device.SetListener(&log_);
    AddDevicePort();
    // The procedure's pauses spend the line's virtual time.
    procedures::SetPauseFunction([this](int ms) { sim.Pause(ms); });
    SetEnv("XDG_DATA_HOME", data_.path().c_str());  // the backups
    SetEnv("LOCALAPPDATA", data_.path().c_str());   // where Windows keeps them
    UnsetEnv("TIDEWREN_PORT");
    UnsetEnv("TIDEWREN_TRACE");
  }
  void TearDown() override { procedures::SetPauseFunction({}); }

  CliRun Cli(std::vector<std::string> words) {
    words.insert(words.begin(), "tidewren-cli");
    std::vector<const char*> argv;
    for (const std::string& word : words) argv.push_back(word.c_str());
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    CliRun run;
    run.exitCode = RunCommandLine(static_cast<int>(argv.size()), argv.data(), "test");
    run.out = ::testing::internal::GetCapturedStdout();
    run.err = ::testing::internal::GetCapturedStderr();
    return run;
  }

  // A plain dump of what the dive computer holds now, with `changes` made.
  std::string DumpFileWith(const std::map<std::uint16_t, std::uint8_t>& changes) {
    ComputerData record{};
    for (std::uint16_t a : FormAddresses(ImageForm::kPlain)) SetImageByte(record, a, device.memory().At(a));
    for (const auto& [a, value] : changes) SetImageByte(record, a, value);
    const std::string path = data_.File("dump.json");
    WriteFileText(path, FormatDump(record, ImageForm::kPlain));
    return path;
  }

  std::vector<std::uint8_t> Memory() const {
    const auto& bytes = device.memory().Bytes();
    return {bytes.begin(), bytes.end()};
  }

  TempDir data_;
  WriteLog log_;
};

// ---- set-model and probe -----------------------------------------------------

struct ModelCase {
  const char* word;
  std::uint8_t from;
  std::uint8_t to;
  const char* printed;
};

class SetModelTo : public CliOnSimulatedLine, public ::testing::WithParamInterface<ModelCase> {};

TEST_P(SetModelTo, WritesTheCodeBacksUpTheFormerOneAndSaysSo) {
  const ModelCase& c = GetParam();
  device.memory().Set(0x24, c.from);
  std::vector<std::uint8_t> expected = Memory();
  expected[0x24] = c.to;

  const CliRun r = Cli({"set-model", "--port", SimulatedLine::kPort, c.word});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, c.printed);
  const std::string backup = BackupPath(r.err);
  EXPECT_EQ(TextLines(r.err),
            (std::vector<std::string>{"Beginning Procedure", "Searching for Interface", "Comm Opened Successfully!",
                                      "Setting Computer Type", "Backed up the bytes about to be written: " + backup,
                                      "Finished"}));
  EXPECT_EQ(Memory(), expected);
  EXPECT_EQ(log_.writes, (std::vector<std::pair<std::uint16_t, std::size_t>>{{0x24, 1}}));

  Dump former;
  std::string error;
  ASSERT_TRUE(LoadDump(backup, former, error)) << error;
  EXPECT_EQ(former.bytes, (std::map<std::uint16_t, std::uint8_t>{{0x24, c.from}}));
  ASSERT_TRUE(former.backup.has_value());
  EXPECT_EQ(former.backup->command, "set-model");
  EXPECT_EQ(former.backup->model, c.to);
}

INSTANTIATE_TEST_SUITE_P(EachModel, SetModelTo,
                         ::testing::Values(ModelCase{"vyper", kGekko, kVyper, "Vyper\n"},
                                           ModelCase{"gekko", kVyper, kGekko, "Gekko\n"},
                                           ModelCase{"VYPER", kVyper, kVyper, "Vyper\n"}),
                         [](const ::testing::TestParamInfo<ModelCase>& info) {
                           return std::string(info.param.word) + "_over_" +
                                  (info.param.from == kVyper ? "vyper" : "gekko");
                         });

// Stores a third value at 0x24 once a write has been stored there.
class StoresAnotherModel final : public sim::DeviceListener {
 public:
  explicit StoresAnotherModel(sim::Device& device) : device_(device) {}
  void MemoryWritten(std::uint16_t, std::size_t) override { device_.memory().Set(0x24, 0x42); }

 private:
  sim::Device& device_;
};

// set-model after the write went out: the link's message leads, then what
// 0x24 holds (also in --json), never "Finished", and exit status 5.
struct WrittenEnd {
  const char* name;
  void (*fault)(sim::Device&);
  bool another;        // the device stores 0x42 instead
  const char* message; // the last line before the hints
  std::vector<const char*> hints;
  const char* holds;   // --json "holds"
  int held;            // --json "held", -1 for null
  friend void PrintTo(const WrittenEnd& c, std::ostream* os) { *os << c.name; }
};

class SetModelAfterTheWrite : public CliOnSimulatedLine, public ::testing::WithParamInterface<WrittenEnd> {};

TEST_P(SetModelAfterTheWrite, SaysWhatTheDiveComputerHolds) {
  const WrittenEnd& c = GetParam();
  StoresAnotherModel another(device);
  if (c.another) device.SetListener(&another);
  c.fault(device);
  // Standard error says it in lines, standard output in one JSON document.
  const CliRun r = Cli({"set-model", "--json", "--port", SimulatedLine::kPort, "vyper"});
  EXPECT_EQ(r.exitCode, 5) << r.err;
  EXPECT_EQ(r.err.find("Finished"), std::string::npos) << r.err;
  const std::vector<std::string> lines = TextLines(r.err);
  ASSERT_GE(lines.size(), c.hints.size() + 1) << r.err;
  std::vector<std::string> end(lines.end() - static_cast<std::ptrdiff_t>(c.hints.size() + 1), lines.end());
  std::vector<std::string> expected{std::string("tidewren-cli: ") + c.message};
  for (const char* hint : c.hints) {
    std::string line = std::string("hint: ") + hint;
    const std::string backup = BackupPath(r.err);
    for (std::size_t at; (at = line.find("BACKUP")) != std::string::npos;) line.replace(at, 6, backup);
    expected.push_back(line);
  }
  EXPECT_EQ(end, expected);

  const Json document = Json::parse(r.out);
  EXPECT_EQ(document["written"], kVyper);
  EXPECT_EQ(document["holds"], c.holds);
  EXPECT_EQ(document["held"], c.held < 0 ? Json(nullptr) : Json(c.held));
  EXPECT_EQ(document["backup"], BackupPath(r.err));
  EXPECT_EQ(document["error"]["status"], 5);
  EXPECT_EQ(document["error"]["message"], std::string(c.message));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SetModelAfterTheWrite,
    ::testing::Values(
        WrittenEnd{"WrongCountStored",
                   [](sim::Device& d) { d.faults().wrongWriteCount = true; },
                   false,
                   "writing the model code at 0x24: Data did not match expected values",
                   {"the write went out, so the dive computer may have stored it: 0x24 holds 0x0A (Vyper) now, as "
                    "written"},
                   "as written",
                   kVyper},
        WrittenEnd{"ReplyCutNotStored",
                   [](sim::Device& d) {
                     d.faults().cutAnswer = 3;
                     d.faults().dropWrites = true;
                   },
                   false,
                   "writing the model code at 0x24: Device Timed Out",
                   {"the dive computer stopped answering; check that it still sits in the cable",
                    "the write went out, so the dive computer may have stored it: 0x24 still holds 0x0D (Gekko), as "
                    "before: the write did not change it"},
                   "unchanged",
                   kGekko},
        WrittenEnd{"SilentAfterTheWrite",
                   [](sim::Device& d) { d.faults().silentAfter = 2; },
                   false,
                   "writing the model code at 0x24: Device Timed Out",
                   {"the dive computer stopped answering; check that it still sits in the cable",
                    "the write went out, so the dive computer may have stored it: reading 0x24 back failed: whether "
                    "it holds 0x0A (Vyper) now is not known",
                    "'tidewren-cli probe --port SIM1' shows what it holds; 'tidewren-cli undo --port SIM1 BACKUP' "
                    "writes back what it held"},
                   "not known",
                   -1},
        WrittenEnd{"KeptItsCode",
                   [](sim::Device& d) { d.faults().dropWrites = true; },
                   false,
                   "Can't Set Model: the model code at 0x24 reads 0x0D after the write, not 0x0A",
                   {"the dive computer took the write, but 0x24 still holds 0x0D (Gekko), as before: the write did "
                    "not change it; try again, and check the cable"},
                   "unchanged",
                   kGekko},
        WrittenEnd{"HoldsAThirdValue",
                   [](sim::Device&) {},
                   true,
                   "Can't Set Model: the model code at 0x24 reads 0x42 after the write, not 0x0A",
                   {"the dive computer took the write, but 0x24 holds 0x42 now: not 0x0A (Vyper), which was written, "
                    "nor 0x0D (Gekko), which it held before; try again, and check the cable"},
                   "other",
                   0x42},
        // Keeps nothing, but answers unasked what a read would get had it kept the write.
        WrittenEnd{"UnrequestedReplyNotTaken",
                   [](sim::Device& d) {
                     d.faults().dropWrites = true;
                     d.faults().unrequestedReplyNs = sim::Milliseconds(650);
                   },
                   false,
                   "Can't Set Model: the model code at 0x24 reads 0x0D after the write, not 0x0A",
                   {"the dive computer took the write, but 0x24 still holds 0x0D (Gekko), as before: the write did "
                    "not change it; try again, and check the cable"},
                   "unchanged",
                   kGekko}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliOnSimulatedLine, ProbeNamesTheModel) {
  const CliRun r = Cli({"probe", "--port", SimulatedLine::kPort});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "Gekko\n");
  EXPECT_EQ(TextLines(r.err), (std::vector<std::string>{"Searching for Interface", "Comm Opened Successfully!"}));
}

// ---- doctor --port --------------------------------------------------------------

// The commands the dive computer received, as "probe", "read 0x1E x14",
// "write-enable" ...; the memory changes at `change` when the read of the
// block at `changeAt` comes, if one is set.
class CommandLog final : public sim::DeviceListener {
 public:
  explicit CommandLog(sim::Device& device) : device_(device) {}
  void CommandReceived(const sim::Command& command) override {
    if (command.kind == sim::CommandKind::kRead && !command.IsProbe()) {
      commands.push_back("read " + Hex(command.Address()) + " x" + std::to_string(command.Count()));
      if (changeAt && command.Address() == *changeAt)
        device_.memory().Set(change, static_cast<std::uint8_t>(~device_.memory().At(change)));
    } else {
      commands.push_back(command.IsProbe() ? "probe" : sim::Describe(command));
    }
  }
  std::vector<std::string> commands;
  std::optional<std::uint16_t> changeAt;
  std::uint16_t change = 0;

 private:
  sim::Device& device_;
};

// The probes after the open's, then the plain dump's three reads twice.
std::vector<std::string> DoctorsCommands() {
  std::vector<std::string> commands(10, "probe");
  for (int i = 0; i < 2; ++i) commands.insert(commands.end(), {"read 0x1E x32", "read 0x3E x14", "read 0x53 x30"});
  return commands;
}

TEST_F(CliOnSimulatedLine, DoctorProbesTenTimesReadsTheDumpTwiceAndWritesNothing) {
  CommandLog commands(device);
  device.SetListener(&commands);
  const std::vector<std::uint8_t> before = Memory();

  const CliRun r = Cli({"doctor", "--port", SimulatedLine::kPort});
  // Before the link's findings stand this machine's, which may hold a problem of its own.
  const std::vector<std::string> lines = TextLines(r.out);
  const bool machineProblem =
      std::any_of(lines.begin(), lines.end(), [](const std::string& line) { return line.rfind("problem", 0) == 0; });
  EXPECT_EQ(r.exitCode, machineProblem ? 1 : 0) << r.out << r.err;
  ASSERT_GE(lines.size(), 5u) << r.out;
  EXPECT_EQ(lines[lines.size() - 5], "ok       10 of 10 probes answered on SIM1 at delay 6");
  EXPECT_EQ(lines[lines.size() - 4].rfind("ok       probe exchanges took ", 0), 0u) << lines[lines.size() - 4];
  EXPECT_NE(lines[lines.size() - 4].find(" (min / median / max of 9), "), std::string::npos);
  EXPECT_EQ(lines[lines.size() - 3], "ok       model code 0x0D (Gekko)");
  EXPECT_EQ(lines[lines.size() - 2], "ok       two reads of the plain dump (0x1E to 0x4B and 0x53 to 0x70) agree");
  EXPECT_EQ(lines.back(), "the link is sound");
  EXPECT_EQ(commands.commands, DoctorsCommands());
  EXPECT_EQ(Memory(), before);
}

TEST_F(CliOnSimulatedLine, DoctorSaysWhereTwoReadsOfTheDumpDiffer) {
  CommandLog commands(device);
  commands.changeAt = 0x53;  // the first dump's last read: 0x40 was read before it
  commands.change = 0x40;
  device.SetListener(&commands);

  const CliRun r = Cli({"doctor", "--port", SimulatedLine::kPort});
  EXPECT_EQ(r.exitCode, 1);
  const std::vector<std::string> lines = TextLines(r.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().rfind("the link is not sound: two reads of the plain dump (0x1E to 0x4B and 0x53 to 0x70) "
                               "differ at 0x40; ",
                               0),
            0u)
      << r.out;
  EXPECT_EQ(commands.commands, DoctorsCommands());
}

// ---- restore and undo --------------------------------------------------------

TEST_F(CliOnSimulatedLine, RestoreWritesOnlyTheBlocksThatHoldAChange) {
  const std::vector<std::uint8_t> before = Memory();
  // 0x40 and 0x41 side by side; 0x5D (a word's second byte) and 0x62 in one
  // block with the unchanged bytes between them; 0x4C to 0x52, which the
  // plain form leaves out, keeps the two blocks apart.
  const std::map<std::uint16_t, std::uint8_t> changes{{0x40, static_cast<std::uint8_t>(~before[0x40])},
                                                      {0x41, static_cast<std::uint8_t>(~before[0x41])},
                                                      {0x5D, static_cast<std::uint8_t>(~before[0x5D])},
                                                      {0x62, static_cast<std::uint8_t>(~before[0x62])}};
  const std::string dump = DumpFileWith(changes);
  std::vector<std::uint8_t> expected = before;
  std::string listed;
  for (const auto& [a, value] : changes) {
    expected[a] = value;
    listed += Hex(a) + ": " + Hex(before[a]) + " -> " + Hex(value) + "\n";
  }

  const CliRun r = Cli({"restore", "--port", SimulatedLine::kPort, "--yes", dump});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, listed);
  EXPECT_EQ(TextLines(r.err).back(), "Restored 4 changed bytes");
  EXPECT_EQ(Memory(), expected);
  EXPECT_EQ(log_.writes, (std::vector<std::pair<std::uint16_t, std::size_t>>{{0x40, 2}, {0x5D, 6}}));

  // What it overwrote was backed up first; undo writes it back.
  log_.writes.clear();
  const CliRun undo = Cli({"undo", "--port", SimulatedLine::kPort, "--yes"});
  EXPECT_EQ(undo.exitCode, 0) << undo.err;
  EXPECT_EQ(Memory(), before);
  EXPECT_EQ(log_.writes, (std::vector<std::pair<std::uint16_t, std::size_t>>{{0x40, 2}, {0x5D, 6}}));
}

TEST_F(CliOnSimulatedLine, RestoreOfWhatTheDeviceHoldsWritesNothing) {
  const CliRun r = Cli({"restore", "--port", SimulatedLine::kPort, "--yes", DumpFileWith({})});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(TextLines(r.err).back(), "Nothing to change: the dive computer holds this dump already");
  EXPECT_TRUE(log_.writes.empty());
}

TEST_F(CliOnSimulatedLine, RestoreThatIsNotKeptSaysWhatTheDeviceHoldsNow) {
  const std::vector<std::uint8_t> before = Memory();
  const std::uint8_t wanted40 = static_cast<std::uint8_t>(~before[0x40]);
  const std::uint8_t wanted62 = static_cast<std::uint8_t>(~before[0x62]);
  const std::string dump = DumpFileWith({{0x40, wanted40}, {0x62, wanted62}});
  device.faults().dropWrites = true;

  const CliRun r = Cli({"restore", "--port", SimulatedLine::kPort, "--yes", dump});
  EXPECT_EQ(r.exitCode, 5);
  const auto holds = [&](std::uint16_t a, std::uint8_t wanted) {
    return Hex(a) + " holds " + Hex(before[a]) + ", not " + Hex(wanted);
  };
  const std::vector<std::string> lines = TextLines(r.err);
  ASSERT_GE(lines.size(), 3u) << r.err;
  EXPECT_EQ(lines[lines.size() - 3], "tidewren-cli: the dive computer did not keep what was written: " +
                                         holds(0x40, wanted40) + " (2 of 2 written bytes differ)");
  EXPECT_EQ(lines[lines.size() - 2], "hint: the dive computer may now hold a mix of old and new bytes: " +
                                         holds(0x40, wanted40) + "; " + holds(0x62, wanted62));
  EXPECT_EQ(Memory(), before);
}

// An upload whose second block's write reply is cut short: the first block
// is written, the second one's write went out and is read back once, and
// the hint says which blocks hold the file's bytes.
struct UploadEnd {
  const char* name;
  bool stores;
  const char* held;  // the hint on the failing block
  friend void PrintTo(const UploadEnd& c, std::ostream* os) { *os << c.name; }
};

class RestoreFailingAtTheSecondBlock : public CliOnSimulatedLine, public ::testing::WithParamInterface<UploadEnd> {};

TEST_P(RestoreFailingAtTheSecondBlock, SaysWhichBlocksHoldTheFilesBytes) {
  const std::vector<std::uint8_t> before = Memory();
  const std::string dump = DumpFileWith({{0x40, static_cast<std::uint8_t>(~before[0x40])},
                                         {0x62, static_cast<std::uint8_t>(~before[0x62])}});
  // Answers: the probe, three reads to compare, then per block a write-enable and a write.
  device.faults().cutAnswer = 8;
  device.faults().dropWrites = !GetParam().stores;
  const CliRun r = Cli({"restore", "--port", SimulatedLine::kPort, "--yes", dump});
  EXPECT_EQ(r.exitCode, 5) << r.err;
  const std::vector<std::string> lines = TextLines(r.err);
  ASSERT_GE(lines.size(), 5u) << r.err;
  EXPECT_EQ(std::vector<std::string>(lines.end() - 5, lines.end()),
            (std::vector<std::string>{
                "tidewren-cli: uploading the dump: Device Timed Out",
                "hint: the dive computer stopped answering; check that it still sits in the cable",
                "hint: the block before the failure, at 0x40, was written and acknowledged; the failing block's write "
                "went out",
                std::string("hint: the write went out, so the dive computer may have stored it: the byte at 0x62 ") +
                    GetParam().held,
                "hint: run restore again to finish: it writes only what differs"}));
  EXPECT_EQ(log_.writes.size(), GetParam().stores ? 2u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Devices, RestoreFailingAtTheSecondBlock,
                         ::testing::Values(UploadEnd{"Stores", true, "holds what was written"},
                                           UploadEnd{"KeepsNothing", false, "still holds what it held"}),
                         [](const auto& info) { return std::string(info.param.name); });

// write: the same after its one write, and its read-back only from a clean line.
TEST_F(CliOnSimulatedLine, WriteWithABadReplySaysWhatTheBytesHold) {
  device.faults().wrongWriteCount = true;
  const CliRun r = Cli({"write", "--port", SimulatedLine::kPort, "0x40", "12", "34"});
  EXPECT_EQ(r.exitCode, 5) << r.err;
  const std::vector<std::string> lines = TextLines(r.err);
  ASSERT_GE(lines.size(), 2u) << r.err;
  EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
            (std::vector<std::string>{"tidewren-cli: writing 2 bytes at 0x40: Data did not match expected values",
                                      "hint: the write went out, so the dive computer may have stored it: the 2 "
                                      "bytes at 0x40 hold what was written"}));
  EXPECT_EQ(device.memory().At(0x40), 0x12);
}

// A device that keeps nothing but answers, unasked, what a read of the
// written bytes would get had it kept them: neither write nor restore takes
// that answer for their read-back.
TEST_F(CliOnSimulatedLine, WritesAreNotCheckedByAnUnrequestedReply) {
  device.faults().dropWrites = true;
  device.faults().unrequestedReplyNs = sim::Milliseconds(650);
  const std::uint8_t held = device.memory().At(0x40);
  const std::string notKept = "tidewren-cli: the dive computer did not keep what was written: 0x40 holds " + Hex(held) +
                              ", not 0x12";
  const CliRun write = Cli({"write", "--port", SimulatedLine::kPort, "0x40", "12"});
  EXPECT_EQ(write.exitCode, 5) << write.err;
  EXPECT_NE(write.err.find(notKept), std::string::npos) << write.err;

  const CliRun restore = Cli({"restore", "--port", SimulatedLine::kPort, "--yes", DumpFileWith({{0x40, 0x12}})});
  EXPECT_EQ(restore.exitCode, 5) << restore.err;
  EXPECT_NE(restore.err.find(notKept + " (1 of 1 written bytes differ)"), std::string::npos) << restore.err;
  EXPECT_EQ(device.memory().At(0x40), held);
}

// ---- a dive computer that does not answer --------------------------------------

struct SilentCase {
  const char* name;
  std::vector<std::string> words;  // after the port
};

class NoAnswer : public CliOnSimulatedLine, public ::testing::WithParamInterface<SilentCase> {};

TEST_P(NoAnswer, EndsWithTheInterfaceStatusAndChangesNothing) {
  device.faults().silent = true;
  const std::vector<std::uint8_t> before = Memory();
  std::vector<std::string> words{GetParam().words.front(), "--port", SimulatedLine::kPort};
  words.insert(words.end(), GetParam().words.begin() + 1, GetParam().words.end());
  if (words.front() == "restore") words.push_back(DumpFileWith({{0x40, static_cast<std::uint8_t>(~before[0x40])}}));

  const CliRun r = Cli(words);
  EXPECT_EQ(r.exitCode, 4);
  EXPECT_EQ(r.out, "");
  const std::vector<std::string> lines = TextLines(r.err);
  ASSERT_GE(lines.size(), 3u) << r.err;
  EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
            (std::vector<std::string>{"tidewren-cli: The Interface was Not Detected on SIM1",
                                      "hint: no byte came back to any of the 4 probes",
                                      "hint: check that the cable is plugged in and on this port, and that the dive "
                                      "computer sits in it and is awake"}));
  EXPECT_EQ(Memory(), before);
  EXPECT_EQ(BackupPath(r.err), "");
}

INSTANTIATE_TEST_SUITE_P(Commands, NoAnswer,
                         ::testing::Values(SilentCase{"SetModel", {"set-model", "vyper"}},
                                           SilentCase{"Probe", {"probe"}}, SilentCase{"Restore", {"restore", "--yes"}}),
                         [](const ::testing::TestParamInfo<SilentCase>& info) { return info.param.name; });

#ifndef _WIN32
// ---- --output: the folder checked is the folder written ------------------------

// Runs `work` once, when the dive computer gets its second command (the
// first after the open's probe): in the middle of the download.
class DuringTheDownload final : public sim::DeviceListener {
 public:
  explicit DuringTheDownload(std::function<void()> work) : work_(std::move(work)) {}
  void CommandReceived(const sim::Command& /*command*/) override {
    if (++commands_ == 2) work_();
  }

 private:
  std::function<void()> work_;
  int commands_ = 0;
};

// Another user who owns the output's folder in a shared sticky folder swaps
// it for a link to a folder of the writer's while dump or dives downloads:
// the result lands in the folder that was checked (now under the name the
// other user gave it), and the writer's file of the same name stays as it
// was.
TEST_F(CliOnSimulatedLine, AnOutputFolderSwappedForALinkDuringTheDownloadKeepsTheResult) {
  if (!tidewren::testing::RunningAsRoot()) GTEST_SKIP() << "needs root to act as another user";
  for (const std::string command : {"dump", "dives"}) {
    SCOPED_TRACE(command);
    const tidewren::testing::SwappedFolder folders;
    ASSERT_TRUE(folders.ready());
    WriteFileText(folders.Writers() + "/out.json", "precious\n");

    std::string swapped;
    DuringTheDownload swap([&] { swapped = folders.Swap(); });
    device.SetListener(&swap);
    const CliRun r = Cli({command, "--port", SimulatedLine::kPort, "--output", folders.Theirs() + "/out.json"});
    device.SetListener(&log_);

    EXPECT_EQ(swapped, "swapped");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadFileText(folders.Writers() + "/out.json"), "precious\n");
    const std::filesystem::directory_iterator writers(folders.Writers());
    EXPECT_EQ(std::distance(writers, std::filesystem::directory_iterator()), 1)
        << "a temporary was left beside the writer's file";
    const std::string kept = ReadFileText(folders.Moved() + "/out.json");
    EXPECT_NE(kept.find(command == "dump" ? "\"tidewren-dump\"" : "\"dives\""), std::string::npos) << kept;
  }
}
#endif

}  // namespace
}  // namespace tidewren::cli
