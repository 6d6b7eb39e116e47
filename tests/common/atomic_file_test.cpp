// Writing a file atomically: through the helper itself and through the two
// programs that replace files with it (tidewren-cli --output, tidewren-sim
// --save). A symlink planted beside the target must never be followed, and a
// failure must leave neither a temporary nor a changed target behind, nor,
// where the system makes files without a name, a process killed outright.
// What is not a regular file (a device, a FIFO) is written where it is, never
// replaced.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>

#include "cli/result_output.h"
#include "common/atomic_file.h"
#include "sim/memory.h"
#include "tests/support/file_contents.h"
#include "tests/support/swapped_folder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unnamed_files.h"
#include "tests/support/unprivileged.h"

namespace tidewren::common {
namespace {

using tidewren::testing::ReadFileText;
using tidewren::testing::TempDir;
using tidewren::testing::WriteFileText;

std::set<std::string> Entries(const std::string& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// The two ways a temporary is made: on Linux without a name until Commit
// (where the system allows it), and named at Open, as where the system
// refuses a file without a name, which RefuseUnnamedFilesForTesting stands
// in for here.
struct Way {
  const char* name;
  bool named;
};
const Way kWays[] = {{"without a name where the system allows it", false}, {"named at Open", true}};

// Takes `way` for as long as it lasts.
class WayTaken {
 public:
  explicit WayTaken(const Way& way) { RefuseUnnamedFilesForTesting(way.named); }
  ~WayTaken() { RefuseUnnamedFilesForTesting(false); }
  WayTaken(const WayTaken&) = delete;
  WayTaken& operator=(const WayTaken&) = delete;
};

// Whether the temporary taken `way` in `directory` has a name before Commit.
bool NamedBeforeCommit(const Way& way, const std::string& directory) {
  return way.named || !tidewren::testing::UnnamedFilesWorkIn(directory);
}

std::string MemoryImage(const sim::Memory& memory) {
  return std::string(reinterpret_cast<const char*>(memory.Bytes().data()), memory.Bytes().size());
}

// One way of replacing a file: returns "" on success, else the error text.
struct Writer {
  const char* name;
  std::function<std::string(const std::string& path, std::string& written)> write;
};

const Writer kWriters[] = {
    {"WriteFileAtomically",
     [](const std::string& path, std::string& written) {
       written = std::string(300'000, 'x') + "end\n";
       const int error = WriteFileAtomically(path, written);
       return error == 0 ? std::string() : std::string(std::strerror(error));
     }},
    {"tidewren-cli --output",
     [](const std::string& path, std::string& written) {
       written = "{\"dives\": []}\n";
       return cli::WriteResult(path, written).message;
     }},
    {"tidewren-sim --save",
     [](const std::string& path, std::string& written) {
       const sim::Memory memory = sim::Memory::Generated(7);
       written = MemoryImage(memory);
       std::string error;
       return memory.SaveFile(path, error) ? std::string() : error;
     }},
};

TEST(AtomicFile, SymlinksPlantedAtTheOldTemporaryNamesAreNotFollowed) {
  for (const Writer& writer : kWriters) {
    SCOPED_TRACE(writer.name);
    TempDir dir;
    const std::string victim = dir.File("victim");
    const std::string target = dir.File("result");
    WriteFileText(victim, "the victim's own file\n");
    WriteFileText(target, "old result\n");
    // The names the CLI (".tmp-<pid>") and the emulator (".part") wrote through.
    const std::string planted[] = {target + ".tmp-" + std::to_string(::getpid()), target + ".part"};
    for (const std::string& link : planted) std::filesystem::create_symlink(victim, link);

    std::string written;
    EXPECT_EQ(writer.write(target, written), "");

    EXPECT_EQ(ReadFileText(victim), "the victim's own file\n");
    EXPECT_EQ(ReadFileText(target), written);
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(target)));
    for (const std::string& link : planted) {
      EXPECT_EQ(std::filesystem::read_symlink(link), victim) << link;
    }
    EXPECT_EQ(Entries(dir.path()), (std::set<std::string>{"victim", "result", "result.tmp-" + std::to_string(::getpid()),
                                                          "result.part"}));
  }
}

TEST(AtomicFile, ANewFileGetsThePermissionsTheUmaskGives) {
  const struct {
    mode_t umask;
    mode_t mode;
  } cases[] = {{022, 0644}, {077, 0600}, {002, 0664}, {0, 0666}};
  for (const Way& way : kWays) {
    SCOPED_TRACE(way.name);
    const WayTaken taken(way);
    for (const auto& c : cases) {
      TempDir dir;
      const mode_t previous = ::umask(c.umask);
      const int error = WriteFileAtomically(dir.File("out"), "text");
      ::umask(previous);
      ASSERT_EQ(error, 0) << std::strerror(error);
      EXPECT_EQ(ReadFileText(dir.File("out")), "text");
      struct stat st {};
      ASSERT_EQ(::stat(dir.File("out").c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, c.mode) << "umask " << std::oct << c.umask;
      EXPECT_EQ(Entries(dir.path()), (std::set<std::string>{"out"}));
    }
  }
}

TEST(AtomicFile, AFailureReportsItsErrnoAndLeavesNothingBehind) {
  TempDir dir;
  WriteFileText(dir.File("plain"), "a file, not a directory\n");
  std::filesystem::create_directory(dir.File("directory"));
  const struct {
    const char* path;
    int error;
  } cases[] = {
      {"missing/out", ENOENT},   // no directory to create the temporary in
      {"plain/out", ENOTDIR},    // the "directory" is a file
      {"directory", EISDIR},     // refused before any temporary is made
  };
  for (const Way& way : kWays) {
    SCOPED_TRACE(way.name);
    const WayTaken taken(way);
    for (const auto& c : cases) {
      EXPECT_EQ(WriteFileAtomically(dir.File(c.path), "text"), c.error) << c.path;
      EXPECT_EQ(Entries(dir.path()), (std::set<std::string>{"plain", "directory"})) << c.path;
      EXPECT_TRUE(Entries(dir.File("directory")).empty()) << c.path;
      EXPECT_EQ(ReadFileText(dir.File("plain")), "a file, not a directory\n") << c.path;
    }
  }
}

TEST(AtomicFile, ADirectoryWithoutWritePermissionIsRefused) {
  TempDir dir;
  const std::string locked = dir.File("locked");
  std::filesystem::create_directory(locked);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
  // Root writes anywhere: the write then runs as nobody in a child process.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(255);
    ::_exit(WriteFileAtomically(locked + "/out", "text") & 0xFF);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), EACCES);
  EXPECT_TRUE(Entries(locked).empty());
}

TEST(AtomicFile, TheProgramsNameTheFileAndTheReason) {
  TempDir dir;
  const std::string path = dir.File("missing/result");
  const struct {
    const Writer& writer;
    std::string message;
  } cases[] = {
      {kWriters[1], "cannot write " + path + ": No such file or directory"},
      {kWriters[2], "cannot write memory image " + path + ": No such file or directory"},
  };
  for (const auto& c : cases) {
    std::string written;
    EXPECT_EQ(c.writer.write(path, written), c.message) << c.writer.name;
  }
  EXPECT_EQ(cli::WriteResult(path, "x").code, cli::ExitCode::kFailed);
  EXPECT_TRUE(Entries(dir.path()).empty());
}


// The step at which writing stopped, with its errno.
enum class Step { kNone, kOpen, kWrite, kCommit };

struct Outcome {
  Step step = Step::kNone;
  int error = 0;
  bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& o, std::ostream* out) {
  static const char* const kSteps[] = {"written", "Open failed", "Write failed", "Commit failed"};
  *out << kSteps[static_cast<int>(o.step)];
  if (o.error != 0) *out << ": " << std::strerror(o.error);
}

constexpr Outcome kWritten{};

Outcome WriteInSteps(const std::string& path, const std::string& text) {
  OutputFile file;
  if (const int error = file.Open(path); error != 0) return {Step::kOpen, error};
  if (const int error = file.Write(text); error != 0) return {Step::kWrite, error};
  if (const int error = file.Commit(); error != 0) return {Step::kCommit, error};
  return kWritten;
}

// WriteInSteps as nobody when the test runs as root (else as the test's user).
std::optional<Outcome> WriteInStepsUnprivileged(const std::string& path, const std::string& text) {
  const std::optional<std::string> said = tidewren::testing::RunUnprivileged([&] {
    const Outcome o = WriteInSteps(path, text);
    return std::to_string(static_cast<int>(o.step)) + " " + std::to_string(o.error);
  });
  if (!said) return std::nullopt;
  std::istringstream in(*said);
  int step = 0;
  Outcome o;
  if (!(in >> step >> o.error)) return std::nullopt;
  o.step = static_cast<Step>(step);
  return o;
}

struct stat Lstat(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) st.st_mode = 0;
  return st;
}

bool IsCharacterDevice(const std::string& path, unsigned major, unsigned minor) {
  const struct stat st = Lstat(path);
  return S_ISCHR(st.st_mode) && st.st_rdev == ::makedev(major, minor);
}

std::string LinkTarget(const std::string& path) {
  std::error_code error;
  return std::filesystem::read_symlink(path, error).string();
}

enum class Kind {
  kAbsent,
  kRegular,
  kLinkToRegular,
  kDanglingLink,
  kNullDevice,
  kLinkToNullDevice,
  kFullDevice,
  kFifoWithReader,
  kDirectory,
  kInUnwritableDirectory,
};

// A directory everyone may write, holding something of one kind at the path
// that is written; Check looks at it afterwards.
class Target {
 public:
  explicit Target(Kind kind) : kind_(kind) {
    ::chmod(dir_.path().c_str(), 0777);
    path_ = dir_.File("out");
    switch (kind) {
      case Kind::kAbsent: break;
      case Kind::kRegular: WriteFileText(path_, "old\n"); break;
      case Kind::kLinkToRegular:
        WriteFileText(dir_.File("real"), "old\n");
        std::filesystem::create_symlink("real", path_);
        break;
      case Kind::kDanglingLink: std::filesystem::create_symlink("nowhere", path_); break;
      case Kind::kNullDevice: path_ = DeviceNode("null", 3); break;
      case Kind::kLinkToNullDevice: std::filesystem::create_symlink(DeviceNode("null", 3), path_); break;
      case Kind::kFullDevice: path_ = DeviceNode("full", 7); break;
      case Kind::kFifoWithReader:
        ::mkfifo(path_.c_str(), 0666);
        ::chmod(path_.c_str(), 0666);
        // Open before the writer, so the writer's open finds its reader;
        // what it writes fits the pipe and is read afterwards.
        reader_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        break;
      case Kind::kDirectory: std::filesystem::create_directory(path_); break;
      case Kind::kInUnwritableDirectory:
        std::filesystem::create_directory(dir_.File("locked"));
        ::chmod(dir_.File("locked").c_str(), 0555);
        path_ = dir_.File("locked/out");
        break;
    }
    entries_ = Entries(dir_.path());
  }
  ~Target() {
    if (reader_ >= 0) ::close(reader_);
  }

  const std::string& path() const { return path_; }

  void Check(const std::string& text, bool written) {
    std::set<std::string> entries = entries_;
    if (written && kind_ == Kind::kAbsent) entries.insert("out");
    EXPECT_EQ(Entries(dir_.path()), entries) << "a temporary was left behind or something replaced";
    switch (kind_) {
      case Kind::kAbsent:
        EXPECT_EQ(ReadFileText(path_), written ? text : "");
        EXPECT_EQ(std::filesystem::exists(path_), written);
        break;
      case Kind::kRegular:
        EXPECT_TRUE(S_ISREG(Lstat(path_).st_mode));
        EXPECT_EQ(ReadFileText(path_), written ? text : "old\n");
        break;
      case Kind::kLinkToRegular:
        EXPECT_EQ(LinkTarget(path_), "real") << "the link must stay";
        EXPECT_TRUE(S_ISREG(Lstat(dir_.File("real")).st_mode));
        EXPECT_EQ(ReadFileText(dir_.File("real")), written ? text : "old\n");
        break;
      case Kind::kDanglingLink:
        EXPECT_EQ(LinkTarget(path_), "nowhere");
        break;
      case Kind::kNullDevice:
      case Kind::kLinkToNullDevice: {
        if (kind_ == Kind::kLinkToNullDevice && LinkTarget(path_).empty()) {
          ADD_FAILURE() << "the link was replaced";
          break;
        }
        const std::string node = kind_ == Kind::kNullDevice ? path_ : LinkTarget(path_);
        EXPECT_TRUE(IsCharacterDevice(node, 1, 3)) << node << " is no longer the null device";
        EXPECT_EQ(ReadFileText(node), "") << "the null device gives nothing back";
        break;
      }
      case Kind::kFullDevice: EXPECT_TRUE(IsCharacterDevice(path_, 1, 7)); break;
      case Kind::kFifoWithReader: {
        EXPECT_TRUE(S_ISFIFO(Lstat(path_).st_mode));
        std::string received;
        char buffer[4096];
        ssize_t n = 0;
        while ((n = ::read(reader_, buffer, sizeof buffer)) > 0) received.append(buffer, static_cast<std::size_t>(n));
        EXPECT_EQ(received, written ? text : "");
        break;
      }
      case Kind::kDirectory:
        EXPECT_TRUE(std::filesystem::is_directory(path_));
        EXPECT_TRUE(Entries(path_).empty());
        break;
      case Kind::kInUnwritableDirectory:
        EXPECT_EQ(Entries(dir_.File("locked")), written ? std::set<std::string>{"out"} : std::set<std::string>{});
        if (written) {
          EXPECT_EQ(ReadFileText(path_), text);
        }
        break;
    }
  }

 private:
  // The device with this minor number of major 1 (memory devices). Root
  // gets a node of its own in the directory, so that a fault that replaced
  // the node could never take the system's /dev/null away; others (and a
  // file system mounted nodev) use the one in /dev, which they cannot replace.
  std::string DeviceNode(const char* name, unsigned minor) {
    const std::string node = dir_.File(name);
    if (::mknod(node.c_str(), S_IFCHR | 0666, ::makedev(1, minor)) == 0) {
      ::chmod(node.c_str(), 0666);
      const int fd = ::open(node.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd >= 0) {
        ::close(fd);
        return node;
      }
      ::unlink(node.c_str());
    }
    return std::string("/dev/") + name;
  }
  TempDir dir_;
  Kind kind_;
  std::string path_;
  int reader_ = -1;
  std::set<std::string> entries_;
};

// Each kind of target, as root (when the test runs as root) and as an
// ordinary user: a regular file (or the one a link names) is replaced, a
// device or FIFO is written where it is, a directory is refused.
TEST(OutputFile, EachKindOfTargetIsWrittenReplacedOrRefusedAsItsKindDemands) {
  const struct {
    const char* name;
    Kind kind;
    Outcome asRoot;
    Outcome asUser;
  } cases[] = {
      {"absent", Kind::kAbsent, kWritten, kWritten},
      {"regular file", Kind::kRegular, kWritten, kWritten},
      {"symlink to a regular file", Kind::kLinkToRegular, kWritten, kWritten},
      {"dangling symlink", Kind::kDanglingLink, {Step::kOpen, ENOENT}, {Step::kOpen, ENOENT}},
      {"null device", Kind::kNullDevice, kWritten, kWritten},
      {"symlink to the null device", Kind::kLinkToNullDevice, kWritten, kWritten},
      {"full device", Kind::kFullDevice, {Step::kWrite, ENOSPC}, {Step::kWrite, ENOSPC}},
      {"FIFO with a reader", Kind::kFifoWithReader, kWritten, kWritten},
      {"directory", Kind::kDirectory, {Step::kOpen, EISDIR}, {Step::kOpen, EISDIR}},
      {"file in an unwritable directory", Kind::kInUnwritableDirectory, kWritten, {Step::kOpen, EACCES}},
  };
  const bool root = tidewren::testing::RunningAsRoot();
  for (const Way& way : kWays) {
    const WayTaken taken(way);
    for (const bool asRoot : {true, false}) {
      if (asRoot && !root) continue;
      for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (asRoot ? ", as root, " : ", as an ordinary user, ") + way.name);
        Target target(c.kind);
        const std::string text = std::string("result written to the ") + c.name + "\n";
        const std::optional<Outcome> outcome =
            asRoot ? WriteInSteps(target.path(), text) : WriteInStepsUnprivileged(target.path(), text);
        ASSERT_TRUE(outcome.has_value()) << "the unprivileged child failed";
        EXPECT_EQ(*outcome, asRoot ? c.asRoot : c.asUser);
        target.Check(text, *outcome == kWritten);
      }
    }
  }
}

// A link planted by another user in a shared sticky directory (/tmp) is not
// followed, whatever fs.protected_symlinks says: it would choose which of the
// user's files is replaced. A link of the user's own there is followed, and
// so is one of the directory's owner. Writer (root here), directory owner and
// link owner are told apart by giving the three different users. The rule
// holds wherever the link is on the path: the file named, a directory on the
// way ("shared/d/out", d a link to another directory), or a link reached
// through the user's own link elsewhere ("own/out", own -> shared/d); and for
// a new file (OpenNew) as for a replaced one.
TEST(OutputFile, AnotherUsersLinkInASharedDirectoryIsNotFollowed) {
  if (!tidewren::testing::RunningAsRoot()) GTEST_SKIP() << "needs root to give a link to another user";
  constexpr uid_t kThirdUser = 12345;  // needs no name
  const uid_t writer = ::geteuid();
  const uid_t nobody = tidewren::testing::kNobody;
  const struct {
    const char* name;
    uid_t directoryOwner;
    uid_t linkOwner;
    bool followed;
  } owners[] = {
      {"another user's link", writer, nobody, false},
      {"the user's own link", writer, writer, true},
      {"the user's own link in another's directory", nobody, writer, true},
      {"the directory owner's link", nobody, nobody, true},
      {"a third user's link in another's directory", nobody, kThirdUser, false},
  };
  enum class Place { kFileNamed, kDirectoryOnTheWay, kBehindTheUsersOwnLink };
  const struct {
    const char* name;
    Place place;
  } places[] = {
      {"the file named", Place::kFileNamed},
      {"a directory on the way", Place::kDirectoryOnTheWay},
      {"behind the user's own link", Place::kBehindTheUsersOwnLink},
  };
  const Outcome refused{Step::kOpen, EACCES};
  for (const auto& place : places) {
    for (const auto& c : owners) {
      SCOPED_TRACE(std::string(place.name) + ": " + c.name);
      TempDir dir;
      const std::string shared = dir.File("shared");
      ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
      ASSERT_EQ(::chown(shared.c_str(), c.directoryOwner, c.directoryOwner), 0);
      ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
      const std::string victims = dir.File("victims");
      ASSERT_EQ(::mkdir(victims.c_str(), 0700), 0);
      const std::string victim = victims + "/out";
      WriteFileText(victim, "precious\n");
      // The planted link, and the path that is written.
      const std::string planted = shared + (place.place == Place::kFileNamed ? "/out" : "/d");
      ASSERT_EQ(::symlink(place.place == Place::kFileNamed ? victim.c_str() : victims.c_str(), planted.c_str()), 0);
      ASSERT_EQ(::lchown(planted.c_str(), c.linkOwner, c.linkOwner), 0);
      std::string directory = shared + "/d";
      if (place.place == Place::kBehindTheUsersOwnLink) {
        directory = dir.File("own");
        ASSERT_EQ(::symlink((shared + "/d").c_str(), directory.c_str()), 0);
      }
      const std::string path = place.place == Place::kFileNamed ? planted : directory + "/out";

      EXPECT_EQ(WriteInSteps(path, "dump\n"), c.followed ? kWritten : refused);
      EXPECT_EQ(ReadFileText(victim), c.followed ? "dump\n" : "precious\n");
      EXPECT_TRUE(S_ISLNK(Lstat(planted).st_mode));
      if (place.place == Place::kFileNamed) continue;
      OutputFile fresh;
      EXPECT_EQ(fresh.OpenNew(directory + "/new"), c.followed ? 0 : EACCES);
      if (c.followed) {
        EXPECT_EQ(fresh.Commit(), 0);
      }
      EXPECT_EQ(std::filesystem::exists(victims + "/new"), c.followed);
    }
  }
}

// The walk along the path opens each folder on the way only to look names up
// in it, as the kernel's own walk does: a folder that may be searched but not
// read (mode 0111, such as a home folder of 0711) is no obstacle.
TEST(OutputFile, AFolderOnTheWayNeedsOnlyToBeSearchable) {
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const std::string passage = dir.File("passage");
  const std::string room = passage + "/room";
  ASSERT_EQ(::mkdir(passage.c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(room.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(room.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(passage.c_str(), 0111), 0);
  for (const Way& way : kWays) {
    SCOPED_TRACE(way.name);
    const WayTaken taken(way);
    EXPECT_EQ(WriteInStepsUnprivileged(room + "/out", "result\n"), kWritten);
    EXPECT_EQ(ReadFileText(room + "/out"), "result\n");
  }
  ::chmod(passage.c_str(), 0755);
}

// What was checked at Open is what Commit uses. Another user who owns a
// directory in a shared sticky folder swaps it for a link to a directory of
// the writer's while the result is being made (between Open and Commit, as a
// download takes minutes): the file must still land in the directory that
// was opened, now under its new name, and the writer's file of the same
// name must stay as it was. So for the path itself, for a path reached
// through the writer's own link to it (the file the link names is replaced),
// and for a new file (OpenNew, as the backups are made); both ways of making
// the temporary.
TEST(OutputFile, ADirectorySwappedForALinkAfterOpenDoesNotSendTheFileThere) {
  if (!tidewren::testing::RunningAsRoot()) GTEST_SKIP() << "needs root to act as another user";
  enum class Entry { kPath, kThroughOwnLink, kNew };
  const struct {
    const char* name;
    Entry entry;
  } entries[] = {{"the path", Entry::kPath},
                 {"through the writer's own link", Entry::kThroughOwnLink},
                 {"a new file", Entry::kNew}};
  for (const Way& way : kWays) {
    const WayTaken taken(way);
    for (const auto& c : entries) {
      SCOPED_TRACE(std::string(c.name) + ", " + way.name);
      const tidewren::testing::SwappedFolder folders;
      ASSERT_TRUE(folders.ready());
      const std::string name = c.entry == Entry::kNew ? "new" : "out";
      if (c.entry != Entry::kNew) WriteFileText(folders.Writers() + "/" + name, "precious\n");
      std::string path = folders.Theirs() + "/" + name;
      if (c.entry == Entry::kThroughOwnLink) {
        WriteFileText(path, "the result before\n");  // a link to nothing is refused
        path = folders.File("latest");
        ASSERT_EQ(::symlink((folders.Theirs() + "/out").c_str(), path.c_str()), 0);
      }

      OutputFile file;
      ASSERT_EQ(c.entry == Entry::kNew ? file.OpenNew(path) : file.Open(path), 0);
      ASSERT_EQ(file.Write("dump\n"), 0);
      ASSERT_EQ(folders.Swap(), "swapped");
      EXPECT_EQ(file.Commit(), 0);

      EXPECT_EQ(ReadFileText(folders.Moved() + "/" + name), "dump\n");
      EXPECT_EQ(Entries(folders.Writers()),
                c.entry == Entry::kNew ? std::set<std::string>{} : std::set<std::string>{name});
      if (c.entry != Entry::kNew) {
        EXPECT_EQ(ReadFileText(folders.Writers() + "/" + name), "precious\n");
      }
    }
  }
}

// A command that fails or is stopped after Open lets its OutputFile go
// uncommitted: the temporary goes with it and the target is as it was. A
// named temporary is there from Open on, beside the file it will replace; one
// without a name is never seen there.
TEST(OutputFile, UncommittedTheTemporaryGoesAndTheTargetStaysAsItWas) {
  const struct {
    const char* name;
    Kind kind;
    std::string expected;  // what the path reads afterwards
  } cases[] = {
      {"absent", Kind::kAbsent, ""},
      {"regular file", Kind::kRegular, "old\n"},
      {"symlink to a regular file", Kind::kLinkToRegular, "old\n"},
  };
  for (const Way& way : kWays) {
    const WayTaken taken(way);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", " + way.name);
      Target target(c.kind);
      const std::string directory = std::filesystem::path(target.path()).parent_path().string();
      const std::set<std::string> before = Entries(directory);
      const std::size_t named = NamedBeforeCommit(way, directory) ? 1 : 0;
      {
        OutputFile file;
        ASSERT_EQ(file.Open(target.path()), 0);
        EXPECT_FALSE(file.inPlace());
        ASSERT_EQ(file.Write("new contents\n"), 0);
        EXPECT_EQ(Entries(directory).size(), before.size() + named);
      }
      EXPECT_EQ(ReadFileText(target.path()), c.expected);
      target.Check("", false);
    }
  }
}

// A process killed outright (SIGKILL, the out-of-memory killer, a crash)
// runs nothing on its way out, so nothing of it can remove a temporary: the
// file being written has no name in the directory until Commit, and the
// directory holds what it held before, while the child writes and after.
TEST(OutputFile, AProcessKilledBeforeCommitLeavesNothingInTheDirectory) {
  {
    TempDir probe;
    if (!tidewren::testing::UnnamedFilesWorkIn(probe.path())) {
      GTEST_SKIP() << "files without a name cannot be made here: the temporary is named at once";
    }
  }
  const struct {
    const char* name;
    bool createOnly;    // OpenNew, else Open
    const char* there;  // what the path holds beforehand (nullptr: nothing)
  } cases[] = {
      {"Open, nothing at the path", false, nullptr},
      {"Open over a file", false, "old\n"},
      {"OpenNew", true, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.File("dump.json");
    if (c.there != nullptr) WriteFileText(path, c.there);
    const std::set<std::string> before = Entries(dir.path());
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Opens, writes part of a result, says how that went and waits for its end.
      ::close(ready[0]);
      OutputFile file;
      int error = c.createOnly ? file.OpenNew(path) : file.Open(path);
      if (error == 0) error = file.Write(std::string(100'000, 'x'));
      const unsigned char said = error == 0 ? 0 : static_cast<unsigned char>(error & 0x7F) | 0x80;
      if (::write(ready[1], &said, 1) != 1) ::_exit(1);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    unsigned char said = 0xFF;
    const ssize_t got = ::read(ready[0], &said, 1);
    ::close(ready[0]);
    EXPECT_EQ(got, 1);
    EXPECT_EQ(said, 0) << "the child's Open or Write failed: " << std::strerror(said & 0x7F);
    EXPECT_EQ(Entries(dir.path()), before) << "while the child writes";
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    EXPECT_EQ(Entries(dir.path()), before) << "after the child was killed";
    if (c.there != nullptr) {
      EXPECT_EQ(ReadFileText(path), c.there);
    }
  }
}

// Runs `work` in a forked child with `file` (opened with `flags`) as its
// standard output; returns what work returned, or -1.
int WithStandardOutputOn(const std::string& file, int flags, const std::function<int()>& work) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    const int fd = ::open(file.c_str(), flags | O_CLOEXEC);
    if (fd < 0 || ::dup2(fd, STDOUT_FILENO) != STDOUT_FILENO) ::_exit(255);
    ::_exit(work() & 0xFF);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// `-o /dev/stdout` with standard output on a file (`>> log`), or the file's
// own name: the program's standard output already writes that file, so the
// result goes through it, appended after what the log held, and the file the
// shell opened is not swapped for another. The test's own link to
// /proc/self/fd/1 stands in for /dev/stdout, which is the same link: a fault
// that replaced the link then replaces only the test's.
TEST(OutputFile, TheFileStandardOutputWritesIsWrittenThroughIt) {
  TempDir dir;
  const std::string log = dir.File("log");
  const std::string stdoutLink = dir.File("stdout");
  std::filesystem::create_symlink("/proc/self/fd/1", stdoutLink);
  const std::string names[] = {stdoutLink, log};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    WriteFileText(log, "earlier\n");
    const ino_t inode = Lstat(log).st_ino;
    EXPECT_EQ(WithStandardOutputOn(log, O_WRONLY | O_APPEND, [&] { return WriteFileAtomically(name, "result\n"); }), 0);
    EXPECT_EQ(ReadFileText(log), "earlier\nresult\n");
    EXPECT_EQ(Lstat(log).st_ino, inode);
    EXPECT_EQ(LinkTarget(stdoutLink), "/proc/self/fd/1");
    EXPECT_EQ(Entries(dir.path()), (std::set<std::string>{"log", "stdout"}));
  }
}

// OpenNew writes only where nothing is, and never through a link: neither one
// that is there when it opens nor one planted before it commits.
TEST(OutputFileNew, NeitherFollowsNorReplacesWhatIsAtTheName) {
  TempDir dir;
  const std::string victim = dir.File("victim");
  WriteFileText(victim, "the victim's own file\n");
  const std::string target = dir.File("backup.json");
  const struct {
    const char* name;
    std::function<void()> plant;
  } there[] = {
      {"a link to a file", [&] { std::filesystem::create_symlink(victim, target); }},
      {"a dangling link", [&] { std::filesystem::create_symlink(dir.File("nothing"), target); }},
      {"a file", [&] { WriteFileText(target, "an older file\n"); }},
  };
  for (const Way& way : kWays) {
    const WayTaken taken(way);
    for (const auto& c : there) {
      SCOPED_TRACE(std::string(c.name) + ", " + way.name);
      std::filesystem::remove(target);
      c.plant();
      const std::set<std::string> before = Entries(dir.path());
      OutputFile opened;
      EXPECT_EQ(opened.OpenNew(target), EEXIST);
      EXPECT_EQ(Entries(dir.path()), before);

      // Something appears at the name between opening and committing.
      std::filesystem::remove(target);
      OutputFile raced;
      ASSERT_EQ(raced.OpenNew(target), 0);
      ASSERT_EQ(raced.Write("backup\n"), 0);
      c.plant();
      EXPECT_EQ(raced.Commit(), EEXIST);
      EXPECT_EQ(Entries(dir.path()), before) << "the temporary is gone";
      EXPECT_EQ(ReadFileText(victim), "the victim's own file\n");
    }
  }
  EXPECT_FALSE(std::filesystem::exists(dir.File("nothing")));
}

TEST(OutputFileNew, TheFileIsTheUsersAloneWhateverTheUmask) {
  for (const Way& way : kWays) {
    const WayTaken taken(way);
    for (const mode_t mask : {022, 0, 077}) {
      SCOPED_TRACE(way.name);
      TempDir dir;
      const mode_t previous = ::umask(mask);
      OutputFile file;
      int error = file.OpenNew(dir.File("backup.json"));
      if (error == 0) error = file.Write("backup\n");
      if (error == 0) error = file.Commit();
      ::umask(previous);
      ASSERT_EQ(error, 0) << std::strerror(error);
      EXPECT_EQ(ReadFileText(dir.File("backup.json")), "backup\n");
      EXPECT_EQ(Lstat(dir.File("backup.json")).st_mode & 07777, 0600u) << "umask " << std::oct << mask;
      EXPECT_EQ(Entries(dir.path()), (std::set<std::string>{"backup.json"}));
    }
  }
}

}  // namespace
}  // namespace tidewren::common
