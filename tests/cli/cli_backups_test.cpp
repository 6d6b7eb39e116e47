// `backups` and `undo` as far as they go without a dive computer: the
// listing, --prune, and undo's refusals before any port is opened. The
// backups are made by the store itself, with the times each case needs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/dumps/backup_store.h"
#include "cli/json_reader.h"
#include "tests/cli/processes.h"
#include "tests/support/text_lines.h"

namespace tidewren::cli::testing {
namespace {

// Every undo in this file gets this path, so a run that slipped past its refusals would try a port
// that does not exist instead of a real one.
constexpr const char* kNoPort = "/nonexistent/tidewren-test-port";
// Status printed once a command starts looking for the interface; its absence from stderr is the
// evidence that undo stopped earlier.
constexpr const char* kOpening = "Searching for Interface";

class BackupsCommand : public ::testing::Test {
 protected:
  // The store called in this process by Save and the program started by RunCli both resolve their
  // directory from this variable, so they share one temporary place. The data directory itself is
  // not created here, which the first test relies on.
  void SetUp() override { ::setenv("XDG_DATA_HOME", dir_.File("data").c_str(), 1); }
  void TearDown() override { ::unsetenv("XDG_DATA_HOME"); }

  std::string Backups() const { return dir_.File("data") + "/tidewren/backups"; }

  // A backup of one byte at `address`, made by `command` at `time`; its name.
  std::string Save(const char* command, const char* time, std::uint16_t address, std::uint8_t model) {
    Dump dump;
    dump.form = DumpForm::kPartial;
    dump.bytes = {{address, 0x11}};
    dump.backup = BackupInfo{command, time, "/dev/ttyUSB0", model};
    std::string path, error;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns a string.
    EXPECT_TRUE(SaveBackup(dump, path, error)) << error;
    return std::filesystem::path(path).filename().string();
  }

  TempDir dir_;
};

using tidewren::testing::TextLines;

TEST_F(BackupsCommand, NoneYetIsNoFailureAndMakesNoDirectory) {
  ProcessResult r = RunCli({"backups"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("No backups in " + Backups()), std::string::npos) << r.err;
  // Plain output is empty without backups, but the JSON form still has to be a complete document
  // with an empty array.
  r = RunCli({"backups", "--json"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  JsonValue json;
  std::string error;
  ASSERT_TRUE(ParseJson(r.out, json, error)) << error;
  EXPECT_EQ(json.Find("directory")->text, Backups());
  EXPECT_TRUE(json.Find("backups")->items.empty());
  EXPECT_FALSE(std::filesystem::exists(dir_.File("data")));
}

TEST_F(BackupsCommand, ListsNewestFirstAndPruneKeepsTheNewest) {
  // Saved out of time order (middle, newest, oldest), so neither creation order nor its reverse
  // can pass for a listing sorted by time.
  const std::string middle = Save("write", "2025-06-01T12:00:00.000Z", 0x40, 0x0D);
  const std::string newest = Save("set-model", "2025-06-02T08:30:00.250Z", 0x24, 0x0A);
  const std::string oldest = Save("restore", "2024-12-31T23:59:59.999Z", 0x1E, 0x0D);
  // Neither a backup's name nor a regular file: left alone by --prune.
  const std::string victim = dir_.File("victim.json");
  WriteFileText(victim, "the victim's own file\n");
  const std::string planted = "20000101T000000.000Z-write-0000abcd.json";  // the oldest by name
  // Needs the directory that Save has already created. The name has a backup's shape and the
  // earliest time, so a prune that went by name alone would delete it first.
  std::filesystem::create_symlink(victim, Backups() + "/" + planted);
  WriteFileText(Backups() + "/notes.txt", "mine\n");

  ProcessResult r = RunCli({"backups"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(TextLines(r.out),
            (std::vector<std::string>{
                newest + "  2025-06-02 08:30:00.250 UTC  set-model  /dev/ttyUSB0  Vyper  1 byte at 0x24",
                middle + "  2025-06-01 12:00:00.000 UTC  write  /dev/ttyUSB0  Gekko  1 byte at 0x40",
                oldest + "  2024-12-31 23:59:59.999 UTC  restore  /dev/ttyUSB0  Gekko  1 byte at 0x1E"}));
  // The warning goes to stderr, which leaves stdout with exactly the three lines compared above.
  EXPECT_NE(r.err.find("ignoring " + planted + ": a symbolic link, not a backup"), std::string::npos) << r.err;

  // Three backups with one to keep means two deletions; the link and notes.txt must not count
  // towards the one kept.
  r = RunCli({"backups", "--prune", "1", "--json"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  JsonValue json;
  std::string error;
  ASSERT_TRUE(ParseJson(r.out, json, error)) << error;
  const std::vector<JsonValue>& kept = json.Find("backups")->items;
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].Find("name")->text, newest);
  EXPECT_EQ(kept[0].Find("command")->text, "set-model");
  EXPECT_EQ(kept[0].Find("code")->number, 0x0A);
  EXPECT_EQ(kept[0].Find("count")->number, 1);
  EXPECT_EQ(kept[0].Find("addresses")->items.at(0).number, 0x24);
  // Deletions are reported oldest first, the reverse of the listing's order.
  const std::vector<JsonValue>& deleted = json.Find("deleted")->items;
  ASSERT_EQ(deleted.size(), 2u);
  EXPECT_EQ(deleted[0].text, oldest);
  EXPECT_EQ(deleted[1].text, middle);

  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(Backups())) left.push_back(entry.path().filename());
  // Directory iteration has no defined order. Sorted, the link's 2000 comes before the backup's
  // 2025, and digits come before the n of notes.txt.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{planted, newest, "notes.txt"}));
  EXPECT_EQ(ReadFileText(victim), "the victim's own file\n");

  // Zero is a valid count and removes even the newest backup.
  r = RunCli({"backups", "--prune", "0", "-q"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_FALSE(std::filesystem::exists(Backups() + "/" + newest));
}

// undo decides what to write before it opens the port: each of these ends
// there, without a word from the link.
TEST_F(BackupsCommand, UndoRefusesBeforeOpeningThePort) {
  const auto undo = [](std::vector<std::string> more) {
    std::vector<std::string> args{"undo", "--yes", "--port", kNoPort};
    args.insert(args.end(), more.begin(), more.end());
    ProcessResult r = RunCli(args);
    EXPECT_EQ(r.err.find(kOpening), std::string::npos) << r.err;
    return r;
  };
  ProcessResult r = undo({});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("tidewren-cli: there is no backup to undo with: " + Backups() + " does not exist"),
            std::string::npos)
      << r.err;

  // An empty directory gets a different message from a missing one, with the same exit status 1.
  std::filesystem::create_directories(Backups());
  r = undo({});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("there is no backup to undo with in " + Backups()), std::string::npos) << r.err;

  const std::string name = Save("write", "2025-06-01T12:00:00.000Z", 0x40, 0x0D);
  // The name stays one the store made while the content loses its closing brace, so undo finds the
  // file and fails on parsing it, with status 2 instead of 1.
  WriteFileText(Backups() + "/" + name, "{\"format\": \"tidewren-dump\"");
  r = undo({name});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find(Backups() + "/" + name + ": line 1"), std::string::npos) << r.err;

  const std::string dump = dir_.File("dump.json");
  // Well-formed, but FormatDump is given no backup details, so this reaches the check after
  // parsing.
  WriteFileText(dump, FormatDump(ComputerData{}, ImageForm::kPlain));
  r = undo({dump});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find(dump + ": a dump file without \"backup\"; restore writes it"), std::string::npos) << r.err;

  // Comes last because the store refuses the directory from here on. The damaged backup is still
  // inside, yet the error concerns the directory's mode.
  ASSERT_EQ(::chmod(Backups().c_str(), 0777), 0);
  r = undo({});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find(Backups() + " is not a private directory of this user (writable by group or others)"),
            std::string::npos)
      << r.err;
  r = RunCli({"backups"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("is not a private directory"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace tidewren::cli::testing
