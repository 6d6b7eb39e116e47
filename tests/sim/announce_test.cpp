// The announcements through which the tools find running emulators.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "sim/announce.h"
#include "temp_dir.h"

namespace tidewren::sim {
namespace {

using testing::TempDir;

// Points XDG_RUNTIME_DIR at a fresh directory for the test.
class AnnounceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    if (old != nullptr) saved_ = old;
    // Kept apart from the saved text because a variable set to an empty string and one not set at
    // all both leave saved_ empty, yet TearDown must put back the first and unset the second.
    hadOld_ = old != nullptr;
    ::setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
    // Empty plain files do for terminals here, since the tests need only paths that exist.
    std::ofstream(runtime_.File("pty")) << "";
    std::ofstream(runtime_.File("other-pty")) << "";
  }
  void TearDown() override {
    if (hadOld_) {
      ::setenv("XDG_RUNTIME_DIR", saved_.c_str(), 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
  }
  // Goes round Publish, so a test can forge any file name and port. An ofstream makes no
  // directories and fails silently, so the directory must exist already; the test that calls this
  // publishes first.
  void WriteAnnouncement(const std::string& name, const std::string& content) {
    std::ofstream(AnnounceDirectory() + "/" + name) << content;
  }
  // The child must be reaped before its pid is used, because a zombie still counts as an existing
  // process. It leaves by _exit so that it runs none of the test program's exit handlers.
  static long DeadPid() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
  }

  TempDir runtime_;
  std::string saved_;
  bool hadOld_ = false;
};

TEST_F(AnnounceTest, APublishedPortIsListedUntilWithdrawn) {
  EXPECT_TRUE(AnnouncedPorts().empty());
  std::string error;
  {
    Announcement announcement;
    ASSERT_TRUE(announcement.Publish(runtime_.File("pty"), "", error)) << error;
    EXPECT_EQ(announcement.FilePath(), runtime_.path() + "/tidewren/ports/" + std::to_string(::getpid()));
    EXPECT_EQ(AnnouncedPorts(), std::vector<std::string>{runtime_.File("pty")});
    const auto details = ReadAnnouncements();
    ASSERT_EQ(details.size(), 1u);
    EXPECT_EQ(details[0].pid, ::getpid());
    EXPECT_EQ(details[0].link, "");
  }
  EXPECT_TRUE(AnnouncedPorts().empty()) << "withdrawn when it goes";
}

TEST_F(AnnounceTest, TheSymlinkIsOfferedWhileItExists) {
  const std::string link = runtime_.File("dive-computer");
  ASSERT_EQ(::symlink(runtime_.File("pty").c_str(), link.c_str()), 0);
  Announcement announcement;
  std::string error;
  ASSERT_TRUE(announcement.Publish(runtime_.File("pty"), link, error)) << error;
  EXPECT_EQ(AnnouncedPorts(), std::vector<std::string>{link});
  ::unlink(link.c_str());
  EXPECT_EQ(AnnouncedPorts(), std::vector<std::string>{runtime_.File("pty")});
}

TEST_F(AnnounceTest, StaleAndStrayFilesAreSkipped) {
  Announcement announcement;
  std::string error;
  ASSERT_TRUE(announcement.Publish(runtime_.File("pty"), "", error)) << error;
  const long dead = DeadPid();
  // Each forged file has one reason to be skipped. Here the port exists but the process is gone;
  // the next names a live process, the parent, with a port that was never created; the last has an
  // existing port under a name that is no pid.
  WriteAnnouncement(std::to_string(dead), runtime_.File("other-pty") + "\n");
  WriteAnnouncement(std::to_string(::getppid()), runtime_.File("vanished-pty") + "\n");
  WriteAnnouncement("notes", runtime_.File("other-pty") + "\n");
  EXPECT_EQ(AnnouncedPorts(), std::vector<std::string>{runtime_.File("pty")});
  // The listing above does the clearing, so this check has to follow it.
  EXPECT_FALSE(std::filesystem::exists(AnnounceDirectory() + "/" + std::to_string(dead)))
      << "the stale file is cleared away";
}

TEST_F(AnnounceTest, WithoutARuntimeDirectoryAnnouncementsGoUnderTmp) {
  ::unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(AnnounceDirectory(), "/tmp/tidewren-" + std::to_string(::getuid()) + "/ports");
}

}  // namespace
}  // namespace tidewren::sim
