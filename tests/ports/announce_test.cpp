// The announcements through which the tools find running emulators, and why
// another user on the machine cannot steer them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <ostream>
#include <sstream>

#include "ports/announce.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_dir.h"

namespace tidewren::ports {
namespace {

using tidewren::testing::ReadFileText;
using tidewren::testing::TempDir;

// Someone else: "nobody", unless that is who runs the test.
uid_t OtherUser() { return ::getuid() == 65534 ? 65533 : 65534; }

bool Present(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// What AnnouncedPorts() gave, printed and cost when run in a child process.
// The child is killed if it takes longer than a few seconds and may grow its
// address space by only 512 MiB, so a reader that blocks or reads without
// bound fails the test promptly instead of stalling it or exhausting the machine.
struct Listing {
  bool finished = false;  // exited normally, in time
  std::vector<std::string> ports;
  std::string errors;  // its standard error
  long grownKiB = -1;  // how much its peak resident memory grew during the call
};

// A reader needs a few KiB; reading a device or a huge file whole would take far more.
constexpr long kReaderMemoryKiB = 32 * 1024;

void LimitAddressSpace(rlim_t extra) {
  long pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + extra;
  const rlimit cap{limit, limit};
  ::setrlimit(RLIMIT_AS, &cap);
}

Listing ListInChild() {
  int out[2], err[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return {};
  if (::pipe2(err, O_CLOEXEC) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    return {};
  }
  const pid_t child = ::fork();
  if (child == 0) {
    LimitAddressSpace(rlim_t{512} << 20);
    ::dup2(err[1], STDERR_FILENO);
    rusage before {}, after {};
    ::getrusage(RUSAGE_SELF, &before);
    const std::vector<std::string> ports = AnnouncedPorts();
    ::getrusage(RUSAGE_SELF, &after);
    std::string text = std::to_string(after.ru_maxrss - before.ru_maxrss) + '\n';
    for (const std::string& port : ports) text += port + '\n';
    const bool written = ::write(out[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::_exit(written ? 0 : 1);
  }
  ::close(out[1]);
  ::close(err[1]);
  Listing listing;
  std::string text;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&text, &listing.errors};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  bool timedOut = false;
  while (child > 0 && (fds[0].fd >= 0 || fds[1].fd >= 0)) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    const int ready = left.count() > 0 ? ::poll(fds, 2, static_cast<int>(left.count())) : 0;
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      timedOut = true;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      } else {
        ::close(fds[i].fd);
        fds[i].fd = -1;
      }
    }
  }
  for (const pollfd& fd : fds) {
    if (fd.fd >= 0) ::close(fd.fd);
  }
  if (child < 0) return listing;
  if (timedOut) ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  listing.finished = !timedOut && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  std::istringstream lines(text);
  std::string line;
  if (std::getline(lines, line)) listing.grownKiB = std::strtol(line.c_str(), nullptr, 10);
  while (std::getline(lines, line)) listing.ports.push_back(line);
  return listing;
}

// Points XDG_RUNTIME_DIR at a fresh directory for the test.
class AnnounceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    if (old != nullptr) saved_ = old;
    hadOld_ = old != nullptr;
    ::setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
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
  void WriteAnnouncement(const std::string& name, const std::string& content) {
    std::ofstream(AnnounceDirectory() + "/" + name) << content;
  }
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

TEST_F(AnnounceTest, TheWriterMakesItsDirectoriesAndEntryPrivate) {
  const mode_t oldMask = ::umask(0);  // so that only the modes the writer asks for count
  Announcement announcement;
  std::string error;
  const bool published = announcement.Publish(runtime_.File("pty"), "", error);
  ::umask(oldMask);
  ASSERT_TRUE(published) << error;
  const std::vector<std::pair<std::string, mode_t>> expected = {
      {runtime_.File("tidewren"), 0700},
      {runtime_.File("tidewren/ports"), 0700},
      {announcement.FilePath(), 0600}};
  for (const auto& [path, mode] : expected) {
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0) << path;
    EXPECT_EQ(st.st_mode & 07777, mode) << path;
  }
  EXPECT_EQ(ReadFileText(announcement.FilePath()), runtime_.File("pty") + "\n");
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
  WriteAnnouncement(std::to_string(dead), runtime_.File("other-pty") + "\n");
  WriteAnnouncement(std::to_string(::getppid()), runtime_.File("vanished-pty") + "\n");
  WriteAnnouncement("notes", runtime_.File("other-pty") + "\n");
  WriteAnnouncement("4294967297", runtime_.File("other-pty") + "\n");  // no pid: it would wrap to 1
  EXPECT_EQ(AnnouncedPorts(), std::vector<std::string>{runtime_.File("pty")});
  EXPECT_FALSE(std::filesystem::exists(AnnounceDirectory() + "/" + std::to_string(dead)))
      << "the stale file is cleared away";
}

TEST_F(AnnounceTest, NoDirectoryYetListsNothingAndSaysNothing) {
  const Listing listing = ListInChild();
  EXPECT_TRUE(listing.finished);
  EXPECT_TRUE(listing.ports.empty());
  EXPECT_EQ(listing.errors, "");
}

TEST_F(AnnounceTest, WithoutARuntimeDirectoryAnnouncementsGoUnderTmp) {
  ::unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(AnnounceDirectory(), "/tmp/tidewren-" + std::to_string(::getuid()) + "/ports");
}

// A `tidewren` or `ports` directory laid out by someone else, as another user
// can do under /tmp before this user's first emulator runs.
struct PlantedDirectory {
  const char* name;
  // Lays out tidewren/ports under `runtime` in the case's way and returns the
  // directory that ends up holding the entries; "" when that needs a chown
  // this user may not make.
  std::string (*plant)(const std::string& runtime);
  const char* blamed;  // the directory the warning names, under runtime
};

std::string MakeDirectory(const std::string& path, mode_t mode) {
  ::mkdir(path.c_str(), 0700);
  ::chmod(path.c_str(), mode);  // not through the umask
  return path;
}

std::string GiveAway(const std::string& path) {
  return ::chown(path.c_str(), OtherUser(), OtherUser()) == 0 ? path : "";
}

std::string Ports(const std::string& runtime, mode_t parentMode, mode_t portsMode) {
  MakeDirectory(runtime + "/tidewren", parentMode);
  return MakeDirectory(runtime + "/tidewren/ports", portsMode);
}

const PlantedDirectory kPlantedDirectories[] = {
    {"ParentOfAnotherUser",
     [](const std::string& runtime) {
       const std::string ports = Ports(runtime, 0700, 0700);
       return GiveAway(runtime + "/tidewren").empty() ? "" : ports;
     },
     "tidewren"},
    {"ParentWritableByGroup", [](const std::string& runtime) { return Ports(runtime, 0770, 0700); },
     "tidewren"},
    {"ParentWritableByAllLikeTmp", [](const std::string& runtime) { return Ports(runtime, 01777, 0700); },
     "tidewren"},
    {"PortsOfAnotherUser", [](const std::string& runtime) { return GiveAway(Ports(runtime, 0700, 0700)); },
     "tidewren/ports"},
    {"PortsWritableByOthers", [](const std::string& runtime) { return Ports(runtime, 0700, 0702); },
     "tidewren/ports"},
    {"PortsASymlink",
     [](const std::string& runtime) {
       MakeDirectory(runtime + "/tidewren", 0700);
       const std::string elsewhere = MakeDirectory(runtime + "/elsewhere", 0700);
       ::symlink(elsewhere.c_str(), (runtime + "/tidewren/ports").c_str());
       return elsewhere;
     },
     "tidewren/ports"},
    {"ParentASymlink",
     [](const std::string& runtime) {
       MakeDirectory(runtime + "/elsewhere", 0700);
       ::symlink((runtime + "/elsewhere").c_str(), (runtime + "/tidewren").c_str());
       return MakeDirectory(runtime + "/elsewhere/ports", 0700);
     },
     "tidewren"},
};

void PrintTo(const PlantedDirectory& planted, std::ostream* out) { *out << planted.name; }

class PlantedDirectoryTest : public AnnounceTest, public ::testing::WithParamInterface<PlantedDirectory> {};

TEST_P(PlantedDirectoryTest, IsIgnoredWithAWarningAndLeftUntouched) {
  const std::string entries = GetParam().plant(runtime_.path());
  if (entries.empty()) GTEST_SKIP() << "needs to give a directory to user " << OtherUser();
  // Someone else's pty, announced as if an emulator of ours were serving it,
  // and an entry of a process that has gone, which a reader would remove.
  const std::string live = entries + "/" + std::to_string(::getpid());
  const std::string stale = entries + "/" + std::to_string(DeadPid());
  std::ofstream(live) << runtime_.File("other-pty") << '\n';
  std::ofstream(stale) << runtime_.File("other-pty") << '\n';

  const Listing listing = ListInChild();
  EXPECT_TRUE(listing.finished);
  EXPECT_EQ(listing.ports, std::vector<std::string>{});
  const std::string blamed = runtime_.File(GetParam().blamed);
  EXPECT_EQ(listing.errors.rfind("tidewren: ignoring announced ports: " + blamed +
                                     " is not a private directory of this user (", 0),
            0u)
      << listing.errors;
  EXPECT_EQ(std::count(listing.errors.begin(), listing.errors.end(), '\n'), 1) << listing.errors;
  EXPECT_TRUE(Present(stale)) << "nothing is removed from it";

  Announcement announcement;
  std::string error;
  EXPECT_FALSE(announcement.Publish(runtime_.File("pty"), "", error)) << "nor is anything written into it";
  EXPECT_NE(error.find(blamed + " is not a private directory"), std::string::npos) << error;
  EXPECT_EQ(ReadFileText(live), runtime_.File("other-pty") + "\n");
}

INSTANTIATE_TEST_SUITE_P(Announce, PlantedDirectoryTest, ::testing::ValuesIn(kPlantedDirectories),
                         [](const auto& info) { return std::string(info.param.name); });

// An entry in this user's own ports directory that is not a regular file of
// this user's.
struct StrangeEntry {
  const char* name;
  // Makes the entry at `path`; false when that needs a chown this user may not make.
  bool (*plant)(const std::string& path, const std::string& runtime);
};

const StrangeEntry kStrangeEntries[] = {
    {"Fifo", [](const std::string& path, const std::string&) { return ::mkfifo(path.c_str(), 0600) == 0; }},
    {"SymlinkToDevZero",
     [](const std::string& path, const std::string&) { return ::symlink("/dev/zero", path.c_str()) == 0; }},
    {"SymlinkToAnAnnouncement",
     [](const std::string& path, const std::string& runtime) {
       std::ofstream(runtime + "/decoy") << runtime << "/other-pty\n";
       return ::symlink((runtime + "/decoy").c_str(), path.c_str()) == 0;
     }},
    {"FileOfAnotherUser",
     [](const std::string& path, const std::string& runtime) {
       std::ofstream(path) << runtime << "/other-pty\n";
       return !GiveAway(path).empty();
     }},
};

void PrintTo(const StrangeEntry& strange, std::ostream* out) { *out << strange.name; }

class StrangeEntryTest : public AnnounceTest, public ::testing::WithParamInterface<StrangeEntry> {};

TEST_P(StrangeEntryTest, IsSkippedAndKeptWithoutStallingTheReader) {
  Announcement announcement;
  std::string error;
  ASSERT_TRUE(announcement.Publish(runtime_.File("pty"), "", error)) << error;
  // One named for a running process (would be read), one for a gone one (would be removed).
  const std::vector<std::string> strange = {AnnounceDirectory() + "/" + std::to_string(::getppid()),
                                            AnnounceDirectory() + "/" + std::to_string(DeadPid())};
  for (const std::string& path : strange) {
    if (!GetParam().plant(path, runtime_.path())) GTEST_SKIP() << "cannot make " << path << " here";
  }

  const Listing listing = ListInChild();
  EXPECT_TRUE(listing.finished) << "the reader came back";
  EXPECT_LT(listing.grownKiB, kReaderMemoryKiB);
  EXPECT_EQ(listing.ports, std::vector<std::string>{runtime_.File("pty")});
  EXPECT_EQ(listing.errors, "");
  for (const std::string& path : strange) EXPECT_TRUE(Present(path)) << path;
}

INSTANTIATE_TEST_SUITE_P(Announce, StrangeEntryTest, ::testing::ValuesIn(kStrangeEntries),
                         [](const auto& info) { return std::string(info.param.name); });

// Entries are our own files, but one that would take a gigabyte to read is
// given up on after the little an announcement can hold.
TEST_F(AnnounceTest, AnEndlessEntryIsReadOnlyAsFarAsAnAnnouncementCanGo) {
  Announcement announcement;
  std::string error;
  ASSERT_TRUE(announcement.Publish(runtime_.File("pty"), "", error)) << error;
  const std::string endless = AnnounceDirectory() + "/" + std::to_string(::getppid());
  const int fd = ::open(endless.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  const bool sized = ::ftruncate(fd, off_t{1} << 30) == 0;  // sparse: no disk used, no line break
  ::close(fd);
  ASSERT_TRUE(sized);

  const Listing listing = ListInChild();
  EXPECT_TRUE(listing.finished) << "the reader came back";
  EXPECT_LT(listing.grownKiB, kReaderMemoryKiB);
  EXPECT_EQ(listing.ports, std::vector<std::string>{runtime_.File("pty")});
}

}  // namespace
}  // namespace tidewren::ports
