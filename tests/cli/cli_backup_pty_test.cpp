// The backups of set-model, write and restore, and undo, in real time against
// tidewren-sim on a pseudo-terminal. The emulator's whole memory image, saved
// when it ends, shows what reached the dive computer and what did not.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cli/dumps/dump_file.h"
#include "cli/dumps/image_forms.h"
#include "cli/json_reader.h"
#include "cli/values.h"
#include "tests/cli/processes.h"
#include "tests/support/unprivileged.h"

namespace tidewren::cli::testing {
namespace {

using Bytes = std::map<std::uint16_t, std::uint8_t>;

// A different byte at every address near the start, a Gekko's code at 0x24.
std::vector<std::uint8_t> Pattern() {
  std::vector<std::uint8_t> image(0x10000);
  // The cast keeps the low eight bits. As 37 is odd, 256 addresses in a row hold 256 different
  // values before the pattern repeats: address 0 holds 0x0B, address 1 holds 0x30, and 0x100 holds
  // 0x0B again. A byte written to a neighbouring address therefore shows up.
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 37 + 11);
  // The pattern would leave 0x3F here. The tests need a known model code, since each backup
  // records one and undo compares it.
  image[0x24] = 0x0D;
  return image;
}

// The order within a test is fixed: SetUp writes the starting memory, the test starts the emulator
// on it and runs commands against its port, and ExpectMemory comes last because it stops the
// emulator.
class CliBackups : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
    ::setenv("XDG_DATA_HOME", Data().c_str(), 1);
    // Built from a pair of iterators, so the string holds all 0x10000 bytes, zeros included.
    WriteFileText(dir_.File("start.bin"), std::string(original_.begin(), original_.end()));
  }
  void TearDown() override { ::unsetenv("XDG_DATA_HOME"); }

  std::string Data() const { return dir_.File("data"); }
  std::string Backups() const { return Data() + "/tidewren/backups"; }
  // Written when the emulator ends, so there is nothing to read here before Stop.
  std::string Image() const { return dir_.File("memory.bin"); }
  // The emulator, starting from the pattern, saving its memory when it ends.
  std::vector<std::string> SimArgs() const { return {"--memory", dir_.File("start.bin"), "--save", Image()}; }

  std::vector<std::string> BackupFiles() const {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(Backups(), ignored)) {
      names.push_back(entry.path().filename().string());
    }
    // A directory is listed in no particular order. The names begin with the time, so sorting them
    // puts the oldest backup first.
    std::sort(names.begin(), names.end());
    return names;
  }

  // Stops the emulator and fails the test unless its memory is the pattern
  // but for `changed`.
  void ExpectMemory(SimProcess& sim, const Bytes& changed = {}) {
    // Stopping comes first because that is what saves the memory; no command can use the port
    // afterwards.
    ASSERT_TRUE(sim.Stop());
    // The whole memory is compared, not just the addresses in `changed`, so a stray write fails
    // the test as surely as one that never arrived.
    std::vector<std::uint8_t> expected = original_;
    for (const auto& [address, byte] : changed) expected[address] = byte;
    const std::vector<std::uint8_t> after = ReadFileBytes(Image());
    ASSERT_EQ(after.size(), expected.size());
    for (std::size_t a = 0; a < after.size(); ++a) {
      ASSERT_EQ(after[a], expected[a]) << "address " << HexAddress(static_cast<std::uint32_t>(a));
    }
  }

  const std::vector<std::uint8_t> original_ = Pattern();
  TempDir dir_;
};

// The file a --json result names as its backup, read as a dump.
Dump BackupOf(const ProcessResult& r) {
  JsonValue json;
  std::string error;
  Dump dump;
  // ADD_FAILURE and a return take the place of ASSERT, which works only in functions returning
  // void. The caller then gets an empty dump, which is why the tests check that its origin is
  // there before using it.
  if (!ParseJson(r.out, json, error) || json.Find("backup") == nullptr) {
    ADD_FAILURE() << "no backup in: " << r.out << error;
    return dump;
  }
  EXPECT_TRUE(LoadDump(json.Find("backup")->text, dump, error)) << error;
  EXPECT_TRUE(dump.backup.has_value());
  return dump;
}

TEST_F(CliBackups, RestoreOfAChangedFileThenUndoGivesBackTheExactMemory) {
  SimProcess sim(SimArgs());
  const std::string dumpFile = dir_.File("dump.json");
  ProcessResult r = RunCli({"dump", "--port", sim.port(), "--extended", "--output", dumpFile});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  Dump dump;
  std::string error;
  ASSERT_TRUE(LoadDump(dumpFile, dump, error)) << error;
  // A byte of the block that only the extended form writes, the model code,
  // a word's low byte and the last address.
  for (std::uint16_t a : {0x05, 0x24, 0x5D, 0x70}) SetImageByte(dump.record, a, static_cast<std::uint8_t>(~original_[a]));
  // A complement always differs from its byte, so exactly four bytes of the file differ from the
  // device. 0x24 goes from 0x0D to 0xF2, and the undo below must report both this change and the
  // count of four.
  WriteFileText(dumpFile, FormatDump(dump));

  // With --json the result names the backup file, which BackupOf needs.
  r = RunCli({"restore", "--port", sim.port(), "--yes", "--no-verify", "--json", dumpFile});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const Dump backup = BackupOf(r);
  EXPECT_EQ(backup.form, DumpForm::kExtended);
  // Restoring an extended dump backs up the whole image, not just the four bytes that differ.
  for (std::uint16_t a = 0; a <= kImageLast; ++a) EXPECT_EQ(DumpByte(backup, a), original_[a]) << a;
  ASSERT_TRUE(backup.backup.has_value());
  EXPECT_EQ(backup.backup->command, "restore");
  EXPECT_EQ(backup.backup->port, sim.port());
  // The operand becomes an int before ~ is applied, so the cast is needed to get 0xF2. The origin
  // records the code as it is after the write, because undo compares it with what the dive
  // computer holds by then. With the former 0x0D, the undo below would be refused.
  EXPECT_EQ(backup.backup->model, static_cast<std::uint8_t>(~0x0D)) << "the code the restore leaves at 0x24";

  r = RunCli({"undo", "--port", sim.port(), "--yes"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("0x24: 0xF2 -> 0x0D\n"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("Restored 4 changed bytes"), std::string::npos) << r.err;
  ExpectMemory(sim);
}

TEST_F(CliBackups, SetModelAndWriteBackUpExactlyTheFormerBytesAndAreListedNewestFirst) {
  SimProcess sim(SimArgs());
  ProcessResult r = RunCli({"set-model", "--port", sim.port(), "--json", "vyper"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  Dump backup = BackupOf(r);
  EXPECT_EQ(backup.form, DumpForm::kPartial);
  // Only the one byte about to be replaced, with its former value; the model in the origin is
  // already the new one, 0x0A.
  EXPECT_EQ(backup.bytes, (Bytes{{0x24, 0x0D}}));
  ASSERT_TRUE(backup.backup.has_value());
  EXPECT_EQ(backup.backup->command, "set-model");
  EXPECT_EQ(backup.backup->model, 0x0A);
  EXPECT_EQ(backup.backup->port, sim.port());

  // The rows build on one another and on the set-model above. That left 0x0A at 0x24, so the third
  // row finds 0x0A there as the former byte. Its second byte, 0D, lands on 0x24, and the model
  // recorded is 0x0D.
  const struct {
    std::vector<std::string> args;
    Bytes former;
    std::uint8_t model;  // what 0x24 holds once the write is done
  } writes[] = {
      {{"0x40", "1", "2", "3"}, {{0x40, original_[0x40]}, {0x41, original_[0x41]}, {0x42, original_[0x42]}}, 0x0A},
      {{"--extended", "0x0100", "C0", "FF"}, {{0x100, original_[0x100]}, {0x101, original_[0x101]}}, 0x0A},
      {{"0x23", "55", "0D"}, {{0x23, original_[0x23]}, {0x24, 0x0A}}, 0x0D},
  };
  for (const auto& w : writes) {
    std::vector<std::string> args{"write", "--port", sim.port(), "--json"};
    args.insert(args.end(), w.args.begin(), w.args.end());
    r = RunCli(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    backup = BackupOf(r);
    EXPECT_EQ(backup.bytes, w.former) << w.args[0];
    ASSERT_TRUE(backup.backup.has_value());
    EXPECT_EQ(backup.backup->command, "write");
    EXPECT_EQ(backup.backup->model, w.model) << w.args[0];
  }
  r = RunCli({"write", "--port", sim.port(), "--no-backup", "0x50", "AA"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // One from set-model and three from the writes in the table.
  ASSERT_EQ(BackupFiles().size(), 4u) << "--no-backup made none";

  r = RunCli({"backups", "--json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  JsonValue json;
  std::string error;
  ASSERT_TRUE(ParseJson(r.out, json, error)) << error;
  std::vector<std::string> firstAddresses;
  // Each backup is identified by its first address. The expected list is the order of the commands
  // reversed: the last write began at 0x23, and set-model, which came first, touched 0x24.
  for (const JsonValue& b : json.Find("backups")->items) {
    firstAddresses.push_back(HexAddress(static_cast<std::uint32_t>(b.Find("addresses")->items.at(0).number)));
  }
  EXPECT_EQ(firstAddresses, (std::vector<std::string>{"0x23", "0x0100", "0x40", "0x24"}));

  r = RunCli({"backups", "--prune", "2"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("Deleted 2 backups, kept 2"), std::string::npos) << r.err;
  ASSERT_EQ(BackupFiles().size(), 2u);
  // Both files left come from write, so the one from set-model, the oldest, is among those
  // deleted.
  EXPECT_NE(BackupFiles()[0].find("-write-"), std::string::npos);
  EXPECT_NE(BackupFiles()[1].find("-write-"), std::string::npos);
  // 0x24 is back at the Gekko's code through the third write, and 0x50 is changed although no
  // backup tells of it.
  ExpectMemory(sim, {{0x24, 0x0D}, {0x40, 1}, {0x41, 2}, {0x42, 3}, {0x100, 0xC0}, {0x101, 0xFF}, {0x23, 0x55},
                     {0x50, 0xAA}});
}

TEST_F(CliBackups, UndoRefusesAnotherModelCodeUnlessForced) {
  SimProcess sim(SimArgs());
  ProcessResult r = RunCli({"write", "--port", sim.port(), "--extended", "0x0100", "AB"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Without --no-backup this would leave a newer backup of its own, and the undo would take that
  // one instead of the one made by write.
  r = RunCli({"set-model", "--port", sim.port(), "--no-backup", "-q", "vyper"});
  ASSERT_EQ(r.exitCode, 0) << r.err;

  r = RunCli({"undo", "--port", sim.port(), "--yes"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("tidewren-cli: the dive computer holds the model code 0x0A (Vyper), but the backup was made for "
                       "0x0D (Gekko); nothing was written"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("hint: --force writes the backup all the same"), std::string::npos) << r.err;
  // Nothing on standard output: the refusal comes before any change is listed.
  EXPECT_EQ(r.out, "");

  r = RunCli({"undo", "--port", sim.port(), "--yes", "--force"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The backup holds only the byte at 0x0100, so forcing it puts that byte back and leaves 0x24
  // with the Vyper's code.
  ExpectMemory(sim, {{0x24, 0x0A}});
}

// Runs tidewren-cli as an ordinary user (root writes anywhere): the tree
// under the test's directory and the port become that user's for the run.
ProcessResult RunCliUnprivileged(const std::vector<std::string>& args, const std::string& tree,
                                 const std::string& port) {
  if (tidewren::testing::RunningAsRoot()) {
    // The tree is named here because the iterator below gives only what lies inside it. The -1
    // leaves the group as it is. Inside the tree lchown is used, which changes a link itself and
    // not its target.
    for (const std::string& path : {tree, port}) EXPECT_EQ(::chown(path.c_str(), tidewren::testing::kNobody, -1), 0);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(tree)) {
      EXPECT_EQ(::lchown(entry.path().c_str(), tidewren::testing::kNobody, tidewren::testing::kNobody), 0);
    }
  }
  // The unprivileged run can hand back only a string, so the exit code goes on the first line and
  // the error output after it: "1\ntidewren-cli: ..." is split again into 1 and the rest. Standard
  // output is not carried over.
  const std::optional<std::string> said = tidewren::testing::RunUnprivileged([&args] {
    const ProcessResult r = RunCli(args);
    return std::to_string(r.exitCode) + "\n" + r.err;
  });
  if (!said) return {};
  return {std::stoi(*said), "", said->substr(said->find('\n') + 1)};
}

// Whether the ordinary user may run the built tidewren-cli: not when the
// build lies under a directory only root may enter, such as /root.
bool CliReachableUnprivileged() {
  const std::string cli = CliExecutable();
  // The question is asked as the ordinary user, since the answer for root would be no guide.
  // access also fails when a directory on the way cannot be entered.
  const std::optional<std::string> said = tidewren::testing::RunUnprivileged(
      [&cli] { return std::string(::access(cli.c_str(), X_OK) == 0 ? "yes" : "no"); });
  return said == "yes";
}

// However the backup fails, nothing reaches the dive computer.
TEST_F(CliBackups, AFailedBackupLeavesTheDeviceUntouched) {
  SimProcess sim(SimArgs());
  const std::string file = dir_.File("file");
  WriteFileText(file, "a file\n");
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);  // for the ordinary user's run
  // `unprivileged` marks the case that depends on a permission the kernel does not hold root to;
  // the others are refused by tidewren-cli's own check or by the shape of the path, so they can
  // run as any user.
  const struct {
    const char* name;
    std::function<void()> arrange;
    bool unprivileged;
    std::string why;
  } cases[] = {
      {"DirectoryNotWritable",
       [&] {
         // 0500 lets the owner enter the directory but not create files in it, and grants nobody
         // else anything. It passes the check for a private directory, and the failure comes only
         // when the file is written.
         std::filesystem::create_directories(Backups());
         ::chmod(Data().c_str(), 0700);
         ::chmod((Data() + "/tidewren").c_str(), 0700);
         ::chmod(Backups().c_str(), 0500);
       },
       true, "cannot write " + Backups() + "/"},
      {"DirectoryOthersMayWrite",
       [&] {
         std::filesystem::create_directories(Backups());
         ::chmod(Backups().c_str(), 0777);
       },
       false, Backups() + " is not a private directory of this user (writable by group or others)"},
      {"DataHomeIsAFile", [&] { ::setenv("XDG_DATA_HOME", file.c_str(), 1); }, false,
       "cannot create " + file + "/tidewren: Not a directory"},
  };
  const std::string dumpFile = dir_.File("dump.json");
  ComputerData changed{};
  // Every byte of the plain form is the complement of what the device holds, so whichever of them
  // a restore managed to write would show at the end.
  for (std::uint16_t a : FormAddresses(ImageForm::kPlain)) SetImageByte(changed, a, static_cast<std::uint8_t>(~original_[a]));
  WriteFileText(dumpFile, FormatDump(changed, ImageForm::kPlain));
  // The dump lies outside the tree that is given to the ordinary user, so that user can read it
  // only through the bits for others.
  ASSERT_EQ(::chmod(dumpFile.c_str(), 0644), 0);

  const bool reachable = CliReachableUnprivileged();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.unprivileged && !reachable) {
      std::cout << "[  NOTE    ] " << c.name << " left out: the ordinary user cannot run " << CliExecutable()
                << "\n";
      continue;
    }
    // Starts each case from an empty data directory, without the modes or the owner the one before
    // left behind.
    std::filesystem::remove_all(Data());
    std::filesystem::create_directories(Data());
    c.arrange();
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"set-model", "--port", sim.port(), "vyper"},
          std::vector<std::string>{"write", "--port", sim.port(), "0x40", "1", "2"},
          std::vector<std::string>{"restore", "--port", sim.port(), "--yes", dumpFile}}) {
      const ProcessResult r =
          c.unprivileged ? RunCliUnprivileged(command, Data(), sim.port()) : RunCli(command);
      EXPECT_EQ(r.exitCode, 1) << command[0] << ": " << r.err;
      EXPECT_NE(r.err.find("tidewren-cli: cannot back up the bytes about to be written: " + c.why), std::string::npos)
          << command[0] << ": " << r.err;
      EXPECT_NE(r.err.find("; nothing was written to the dive computer\n"), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("hint: --no-backup writes without a backup"), std::string::npos) << r.err;
      // set-model backs up within the pause after "Setting Computer Type", before the write.
      if (command[0] != "set-model") {
        EXPECT_EQ(r.err.find("Setting Computer Type"), std::string::npos) << r.err;
      }
      EXPECT_EQ(r.err.find("Finished"), std::string::npos) << r.err;
    }
    ::setenv("XDG_DATA_HOME", Data().c_str(), 1);
  }
  // A single emulator serves all the cases, so this one comparison shows that none of the commands
  // wrote a byte.
  ExpectMemory(sim);
}

// Links planted in the backup directory lead nowhere: not where a backup is
// written, not what undo writes back, not what --prune deletes.
TEST_F(CliBackups, PlantedSymbolicLinksAreNotFollowed) {
  SimProcess sim(SimArgs());
  const std::string elsewhere = dir_.File("elsewhere");
  std::filesystem::create_directories(elsewhere);
  std::filesystem::create_directories(Data() + "/tidewren");
  std::filesystem::create_directory_symlink(elsewhere, Backups());
  ProcessResult r = RunCli({"write", "--port", sim.port(), "0x40", "AA"});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(r.err.find(Backups() + " is not a private directory of this user (a symbolic link)"), std::string::npos)
      << r.err;
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere));

  // A backup of someone else's choosing, newer than any, linked in.
  std::filesystem::remove(Backups());
  Dump hostile;
  hostile.form = DumpForm::kPartial;
  hostile.bytes = {{0x40, 0x99}};
  // The date would make it the newest, and 0x0D is the code the device holds, so neither its age
  // nor its model would keep undo from taking it. Being a link is all that rules it out.
  hostile.backup = BackupInfo{"write", "2099-01-01T00:00:00.000Z", sim.port(), 0x0D};
  const std::string victim = dir_.File("victim.json");
  WriteFileText(victim, FormatDump(hostile));
  std::filesystem::create_directories(Backups());
  const std::string planted = Backups() + "/20990101T000000.000Z-write-00000000.json";
  std::filesystem::create_symlink(victim, planted);

  // Leaves a real backup of the former byte at 0x40, which is older than the planted one by its
  // date.
  r = RunCli({"write", "--port", sim.port(), "0x40", "AA"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = RunCli({"undo", "--port", sim.port(), "--yes"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("ignoring 20990101T000000.000Z-write-00000000.json: a symbolic link"), std::string::npos)
      << r.err;
  // The former byte is 0x4B. Had undo followed the link, the line would end in 0x99.
  EXPECT_EQ(r.out, "0x40: 0xAA -> " + HexByte(original_[0x40]) + "\n");
  r = RunCli({"backups", "--prune", "0"});
  ASSERT_EQ(r.exitCode, 0) << r.err;

  EXPECT_EQ(ReadFileText(victim), FormatDump(hostile));
  EXPECT_TRUE(std::filesystem::is_symlink(planted));
  // With 0 to keep, every real backup is gone and only the link remains: it was neither counted as
  // a backup nor deleted as one.
  EXPECT_EQ(BackupFiles(), std::vector<std::string>{std::filesystem::path(planted).filename().string()});
  ExpectMemory(sim);
}

}  // namespace
}  // namespace tidewren::cli::testing
