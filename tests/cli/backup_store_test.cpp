// The backup store on its own: where backups go, that the directory is
// trusted only while it is the user's alone, that a backup is private and
// reads back whole, and that the listing takes only what is a backup.
#include "cli/dumps/backup_store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/environment.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged.h"

namespace tidewren::cli {
namespace {

using tidewren::testing::ReadFileText;
using tidewren::testing::SetEnv;
using tidewren::testing::TempDir;
using tidewren::testing::UnsetEnv;
using tidewren::testing::WriteFileText;

// lstat reports on a link itself, not on what it points to. The mask drops the file type and keeps
// the permission bits with setuid, setgid and sticky. A path that cannot be examined gives 0,
// which equals neither 0700 nor 0600, so the check on it fails.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The backups written anywhere under `directory`, links not followed.
std::vector<std::string> JsonFiles(const std::string& directory) {
  std::vector<std::string> files;
  std::error_code ignored;
  // With the error code, a directory that cannot be opened gives an empty list instead of an
  // exception.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(directory, ignored)) {
    if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path().string());
  }
  return files;
}

// Names everything one level down, whatever its kind, so a leftover temporary is counted, which
// JsonFiles would pass over. A directory that does not exist also gives an empty list.
std::vector<std::string> Entries(const std::string& directory) {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(directory, ignored)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

// A small but whole backup: one byte at 0x40 and its origin. The caller chooses the time, which
// decides both the file's name and its place in the listing; the port and the model code are the
// same in each.
Dump Backup(const char* command, const char* time, std::uint8_t byte) {
  Dump dump;
  dump.form = DumpForm::kPartial;
  dump.bytes = {{0x40, byte}};
  dump.backup = BackupInfo{command, time, "/dev/ttyUSB0", 0x0D};
  return dump;
}

// Each test has its own data directory, and HOME points into it too.
class BackupStore : public ::testing::Test {
 protected:
  // HOME is moved as well, because the store falls back to it when XDG_DATA_HOME is of no use, and
  // a test must not reach the real user's backups.
  void SetUp() override {
    if (const char* home = std::getenv("HOME")) home_ = home;
    SetEnv("XDG_DATA_HOME", Data().c_str());
    SetEnv("HOME", dir_.File("home").c_str());
  }
  void TearDown() override {
    UnsetEnv("XDG_DATA_HOME");
    home_ ? SetEnv("HOME", home_->c_str()) : UnsetEnv("HOME");
  }

  // Only a path: nothing exists there until a test or the store creates it, which
  // AMissingDirectoryIsNotMadeByLookingAtIt relies on.
  std::string Data() const { return dir_.File("data"); }
  std::string Backups() const { return Data() + "/tidewren/backups"; }

  // GoogleTest builds a new fixture object for each test, so no test sees the files of another.
  TempDir dir_;
  std::optional<std::string> home_;
};

TEST_F(BackupStore, NamesAreMadeAndRecognisedAndNearMissesAreNot) {
  // The time loses its dashes and colons, giving 20250601T120000.123Z; the command follows, then
  // the tag 0x5f3a9c01 as eight lower-case hexadecimal digits. The port and the model code play no
  // part in the name.
  const std::string made = BackupFileName({"set-model", "2025-06-01T12:00:00.123Z", "P", 0x0A}, 0x5f3a9c01);
  EXPECT_EQ(made, "20250601T120000.123Z-set-model-5f3a9c01.json");
  EXPECT_TRUE(IsBackupFileName(made));
  // A command may itself contain a dash, as set-model does, so a name cannot be taken apart by
  // counting dashes. The time has to be a real one, not merely made of digits.
  for (const char* name : {"20250601T120000.123Z-set-model-5f3a9c01.jso",    // extension
                           "20250601T120000.123Z-set-model-5f3a9c0.json",    // tag too short
                           "20250601T120000.123Z-set-model-5F3A9C01.json",   // tag not lower-case hex
                           "20250601T120000.123Z--5f3a9c01.json",            // no command
                           "20250601T120000.123Z-Write-5f3a9c01.json",       // command not lower-case
                           "2025060xT120000.123Z-write-5f3a9c01.json",       // time not digits
                           "99999999T999999.999Z-write-5f3a9c01.json",       // no such time: digits alone are not one
                           "20251301T120000.123Z-write-5f3a9c01.json",       // month 13
                           "20250001T120000.123Z-write-5f3a9c01.json",       // month 0
                           "20250600T120000.123Z-write-5f3a9c01.json",       // day 0
                           "20250631T120000.123Z-write-5f3a9c01.json",       // 31 June
                           "20250229T120000.123Z-write-5f3a9c01.json",       // 29 February, not a leap year
                           "20250601T240000.123Z-write-5f3a9c01.json",       // hour 24
                           "20250601T126000.123Z-write-5f3a9c01.json",       // minute 60
                           "20250601T120060.123Z-write-5f3a9c01.json",       // second 60
                           ".20250601T120000.123Z-write-5f3a9c01.json.0123456789abcdef.tmp",  // a temporary
                           "backup.json"}) {
    EXPECT_FALSE(IsBackupFileName(name)) << name;
  }
  // The accepted edges: the last millisecond of a day and the first of another, 29 February in
  // 2024, and in 2000, which is a leap year although a century because 400 divides it.
  for (const char* name : {"20240229T235959.999Z-write-5f3a9c01.json",   // 29 February of a leap year
                           "20000229T000000.000Z-undo-00000000.json",    // and of 2000
                           "20251231T235959.999Z-restore-ffffffff.json"}) {
    EXPECT_TRUE(IsBackupFileName(name)) << name;
  }
}

TEST_F(BackupStore, ABackupIsPrivateReadsBackWholeAndMakesWhatLeadsToIt) {
  // The data directory itself does not exist yet, nor anything under it.
  SetEnv("XDG_DATA_HOME", (Data() + "/deeper/share").c_str());
  // With 0 nothing is masked off, so a directory created with 0777 would show as such and fail
  // below. A umask of 077 would turn it into 0700 and hide the difference.
  const mode_t previous = ::umask(0);  // the modes must not depend on the umask
  std::string path, error;
  // The result is kept and asserted only after the umask is back, because a failed ASSERT leaves
  // the function at once and later tests would run with a umask of 0.
  const bool saved = SaveBackup(Backup("write", "2025-06-01T12:00:00.123Z", 0x42), path, error);
  ::umask(previous);
  ASSERT_TRUE(saved) << error;
  const std::string backups = Data() + "/deeper/share/tidewren/backups";
  // The slash is part of the comparison, so a directory whose name merely begins with "backups"
  // would not pass.
  EXPECT_EQ(path.substr(0, backups.size() + 1), backups + "/");
  EXPECT_EQ(ModeOf(backups), 0700u);
  EXPECT_EQ(ModeOf(Data() + "/deeper/share/tidewren"), 0700u);
  EXPECT_EQ(ModeOf(path), 0600u);
  EXPECT_EQ(Entries(backups).size(), 1u) << "no temporary left beside it";

  Dump read;
  // Read back by path through LoadDump, so the file on disk is what is checked, not the Dump that
  // was handed in.
  ASSERT_TRUE(LoadDump(path, read, error)) << error;
  EXPECT_EQ(read.bytes, (std::map<std::uint16_t, std::uint8_t>{{0x40, 0x42}}));
  ASSERT_TRUE(read.backup.has_value());
  EXPECT_EQ(read.backup->command, "write");
}

TEST_F(BackupStore, WithoutAnAbsoluteXdgDataHomeTheyGoUnderHome) {
  for (const char* value : {"", "relative/share"}) {
    SetEnv("XDG_DATA_HOME", value);
    // The empty string stands for the case without the variable, so what was just set is removed
    // again.
    if (*value == '\0') UnsetEnv("XDG_DATA_HOME");
    std::string path, error;
    ASSERT_TRUE(SaveBackup(Backup("write", "2025-06-01T12:00:00.123Z", 1), path, error)) << error;
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // path begins with the directory under HOME.
    EXPECT_EQ(path.rfind(dir_.File("home") + "/.local/share/tidewren/backups/", 0), 0u) << path;
  }
  EXPECT_FALSE(std::filesystem::exists("relative")) << "a relative XDG_DATA_HOME is not used";
}

// A directory another user could change is refused, and nothing is written
// into it or where a link would lead.
TEST_F(BackupStore, ADirectoryThatIsNotTheUsersAloneIsRefused) {
  const std::string elsewhere = dir_.File("elsewhere");
  std::filesystem::create_directories(elsewhere);
  // Each case spoils one thing in a tree that is otherwise in order, then names a fragment of the
  // refusal. The functions run inside the loop, after the tree has been rebuilt; the messages are
  // put together here, once.
  const struct {
    const char* name;
    std::function<void()> arrange;
    std::string message;
  } cases[] = {
      {"BackupsGroupWritable", [&] { ::chmod(Backups().c_str(), 0770); }, "writable by group or others"},
      {"ParentWorldWritable", [&] { ::chmod((Data() + "/tidewren").c_str(), 0777); }, "writable by group or others"},
      {"BackupsALink",
       [&] {
         std::filesystem::remove(Backups());
         std::filesystem::create_directory_symlink(elsewhere, Backups());
       },
       "is not a private directory of this user (a symbolic link)"},
      {"ParentALink",
       [&] {
         // A real backups directory waits at the far end of the link, so looking at the last
         // directory alone would show nothing wrong. The link one level up has to be noticed.
         std::filesystem::remove_all(Data() + "/tidewren");
         std::filesystem::create_directories(elsewhere + "/backups");
         std::filesystem::create_directory_symlink(elsewhere, Data() + "/tidewren");
       },
       "(a symbolic link)"},
      {"DataHomeAFile",
       [&] {
         std::filesystem::remove_all(Data());
         WriteFileText(Data(), "a file\n");
       },
       "cannot create " + Data() + "/tidewren: Not a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ignored;
    // The case before may have left a link or a plain file in the tree. remove_all deletes a link
    // without entering it. The modes are then set explicitly, because create_directories obeys the
    // umask, and a group-writable result would be refused for the wrong reason.
    std::filesystem::remove_all(Data(), ignored);
    std::filesystem::remove_all(elsewhere, ignored);
    std::filesystem::create_directories(elsewhere);
    std::filesystem::create_directories(Backups());
    ::chmod(Data().c_str(), 0700);
    ::chmod((Data() + "/tidewren").c_str(), 0700);
    ::chmod(Backups().c_str(), 0700);
    c.arrange();
    std::string path, error;
    EXPECT_FALSE(SaveBackup(Backup("write", "2025-06-01T12:00:00.123Z", 1), path, error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    // No path is handed out on failure, so a caller cannot report a backup that was not made. The
    // search after it covers the whole temporary directory, and with it the place the links lead
    // to.
    EXPECT_TRUE(path.empty());
    EXPECT_EQ(JsonFiles(dir_.path()), std::vector<std::string>{});
  }
}

TEST_F(BackupStore, ADirectoryOfAnotherUserIsRefused) {
  if (!tidewren::testing::RunningAsRoot()) GTEST_SKIP() << "needs root to give a directory to another user";
  std::filesystem::create_directories(Backups());
  // The mode is exactly what the store wants, which leaves the owner as the only thing to object
  // to.
  ASSERT_EQ(::chmod(Backups().c_str(), 0700), 0);
  ASSERT_EQ(::chown(Backups().c_str(), tidewren::testing::kNobody, tidewren::testing::kNobody), 0);
  std::string path, error;
  EXPECT_FALSE(SaveBackup(Backup("write", "2025-06-01T12:00:00.123Z", 1), path, error));
  EXPECT_NE(error.find("owned by user 65534"), std::string::npos) << error;
  // Root could write here whoever owns the directory, so its being empty shows that the store
  // itself held back, not the kernel.
  EXPECT_TRUE(Entries(Backups()).empty());
}

TEST_F(BackupStore, TheListingIsNewestFirstAndTakesOnlyBackups) {
  // Saved out of order: the listing goes by the time each holds.
  const char* const times[] = {"2025-06-01T12:00:00.500Z", "2026-01-01T00:00:00.000Z", "2025-06-01T12:00:00.499Z"};
  for (const char* time : times) {
    std::string path, error;
    ASSERT_TRUE(SaveBackup(Backup("write", time, 1), path, error)) << error;
  }
  // Named as backups, but none: a dump without its origin, a damaged file, a
  // link to a good backup elsewhere, a directory.
  const std::string outside = dir_.File("outside.json");
  // A complete backup dated 2099: if the link to it were followed, it would head the listing.
  WriteFileText(outside, FormatDump(Backup("write", "2099-01-01T00:00:00.000Z", 0x66)));
  WriteFileText(Backups() + "/20990101T000000.000Z-write-00000001.json", FormatDump(ComputerData{}, ImageForm::kPlain));
  WriteFileText(Backups() + "/20990101T000000.000Z-write-00000002.json", "{ broken");
  std::filesystem::create_symlink(outside, Backups() + "/20990101T000000.000Z-write-00000003.json");
  std::filesystem::create_directory(Backups() + "/20990101T000000.000Z-write-00000004.json");
  WriteFileText(Backups() + "/notes.txt", "not named as a backup: not looked at\n");
  // A time that does not exist would list as the newest, and undo would take it.
  WriteFileText(Backups() + "/99999999T999999.999Z-write-00000005.json",
                FormatDump(Backup("write", "9999-99-99T99:99:99.999Z", 0x77)));
  WriteFileText(Backups() + "/20990101T000000.000Z-write-00000006.json",
                FormatDump(Backup("write", "9999-99-99T99:99:99.999Z", 0x77)));

  BackupDirectory directory;
  std::string error;
  // False asks for the directory without creating it; here the saves above have already made it.
  ASSERT_TRUE(directory.Open(false, error)) << error;
  const BackupListing listing = ListBackups(directory);
  std::vector<std::string> listed;
  for (const StoredBackup& b : listing.backups) listed.push_back(b.dump.backup->time);
  // The first and the third time differ by one millisecond, .500 against .499, so the order has to
  // go down to the last digit.
  EXPECT_EQ(listed, (std::vector<std::string>{times[1], times[0], times[2]}));
  // The five are those tagged 00000001 to 00000004 and 00000006. notes.txt and 00000005 do not
  // have the name of a backup and are passed over without a word; 00000006 has a good name, so the
  // impossible time is found only on reading it. Asserted because the entries are indexed next.
  ASSERT_EQ(listing.skipped.size(), 5u);
  EXPECT_NE(listing.skipped[0].find("00000001.json: a dump file without \"backup\""), std::string::npos)
      << listing.skipped[0];
  EXPECT_NE(listing.skipped[1].find("00000002.json: line 1"), std::string::npos) << listing.skipped[1];
  EXPECT_NE(listing.skipped[2].find("00000003.json: a symbolic link, not a backup"), std::string::npos)
      << listing.skipped[2];
  EXPECT_NE(listing.skipped[3].find("00000004.json: not a regular file"), std::string::npos) << listing.skipped[3];
  EXPECT_NE(listing.skipped[4].find("00000006.json: line"), std::string::npos) << listing.skipped[4];
  EXPECT_NE(listing.skipped[4].find("\"time\" must be a time that exists"), std::string::npos) << listing.skipped[4];
}

TEST_F(BackupStore, AMissingDirectoryIsNotMadeByLookingAtIt) {
  BackupDirectory directory;
  std::string error;
  EXPECT_FALSE(directory.Open(false, error));
  // False with an empty error means there is no directory yet, which a caller can tell from a
  // refusal, where the error says why. The path is known in either case.
  EXPECT_EQ(error, "");
  EXPECT_EQ(directory.path(), Backups());
  EXPECT_FALSE(std::filesystem::exists(Data()));
}

}  // namespace
}  // namespace tidewren::cli
