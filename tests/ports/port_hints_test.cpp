// Hints for a port that failed: the rules as a table of system error, stage
// and port facts; the kind of real paths as stat gives them.
#include "ports/port_hints.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/pty_pair.h"
#include "tests/support/temp_dir.h"

namespace tidewren::ports {
namespace {

constexpr const char* kPort = "/dev/ttyUSB0";
// Cases look for this text unchanged inside a hint, the "(emulated)" mark included, so the hints
// must copy the list word for word.
constexpr const char* kPortsHere = "/dev/ttyS0, /dev/pts/4 (emulated)";

// Sets only what the permission rules look at; the holders, the port list and the two membership
// flags stay as PortFacts initialises them. The mode carries permission bits alone, without the
// file type.
PortFacts Device(unsigned uid, const char* owner, unsigned gid, const char* group, unsigned mode) {
  PortFacts facts;
  facts.kind = PortKind::kSerialDevice;
  facts.ownerUid = uid;
  facts.ownerName = owner;
  facts.groupGid = gid;
  facts.groupName = group;
  facts.mode = mode;
  return facts;
}

// Pass an empty portsHere for a machine without ports: the hints then use a different sentence
// instead of ending in an empty list.
PortFacts Kind(PortKind kind, std::string portsHere = kPortsHere) {
  PortFacts facts;
  facts.kind = kind;
  facts.portsHere = std::move(portsHere);
  return facts;
}

// Takes the facts by value, so the shared kDialout stays unchanged. The two flags are separate
// because group membership reaches a session only at login: (false, true) is a user who has joined
// but not logged in again, (true, true) one whose session already has the group.
PortFacts Joined(PortFacts facts, bool session, bool listed) {
  facts.sessionHasGroup = session;
  facts.userListedInGroup = listed;
  return facts;
}

PortFacts Held(PortFacts facts, std::vector<std::string> holders) {
  facts.holders = std::move(holders);
  return facts;
}

// Mode 0600 has no group bits, so joining a group could not help here; kDialout below with 0660 is
// the counterpart where it does.
const PortFacts kRootOnly = Device(0, "root", 0, "root", 0600);
const PortFacts kDialout = Device(0, "root", 20, "dialout", 0660);

// The cases are filled by position, so the order of the fields matters. The port comes last with a
// default, and only the cases with an empty name have to give it.
struct HintCase {
  const char* name;
  PortStage stage;
  int systemError;
  PortFacts facts;
  // An empty list is a stronger claim than it looks: the test then demands that there are no hints
  // at all.
  std::vector<std::string> present;  // each must appear in one of the hints
  std::vector<std::string> absent;   // none may appear in any hint
  const char* port = kPort;
  // Found by gtest through argument-dependent lookup; without it a failing case would be printed
  // as the raw bytes of the struct.
  friend void PrintTo(const HintCase& c, std::ostream* os) { *os << c.name; }
};

class PortHintTable : public ::testing::TestWithParam<HintCase> {};

// The hints are joined with a newline after each, so a text may stand in whichever hint comes
// first, but cannot match by accident across the end of one hint and the start of the next.
TEST_P(PortHintTable, SaysWhatIsWrongAndNothingMisleading) {
  const HintCase& c = GetParam();
  const std::vector<std::string> hints = MakePortHints(c.port, c.stage, c.systemError, c.facts);
  std::string all;
  for (const std::string& hint : hints) all += hint + "\n";
  if (c.present.empty()) {
    EXPECT_TRUE(hints.empty()) << all;
  }
  for (const std::string& text : c.present) EXPECT_NE(all.find(text), std::string::npos) << text << " in\n" << all;
  for (const std::string& text : c.absent) EXPECT_EQ(all.find(text), std::string::npos) << text << " in\n" << all;
}

const auto kOpening = PortStage::kOpening;
const auto kInUse = PortStage::kInUse;

// The group digit of the mode decides the permission cases: 0660 gives the group 6, read and
// write, so 'dialout' is offered; 0640 gives 4, read only, so 'uucp' is not. The error can
// outweigh the kind: NotATerminalDevice has kind kSerialDevice, yet ENOTTY makes it no serial
// port. The stage matters as well: EACCES in kInUse gives no hint, though it does in kOpening. The
// lambda at the end turns each name into part of the test's name, so names must be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, PortHintTable,
    ::testing::Values(
        // ---- permission: a group is suggested only when it may read and write, and is not root ----
        HintCase{"RootOwnedMode0600", kOpening, EACCES, kRootOnly,
                 {"/dev/ttyUSB0 may be opened only by its owner 'root' (mode 0600)", "'dialout'", "udev rule"},
                 {"usermod", "join"}},
        HintCase{"GroupRootMayReadAndWrite", kOpening, EACCES, Device(0, "root", 0, "root", 0660),
                 {"its owner 'root' and the system group 'root' (mode 0660)", "udev rule"},
                 {"usermod"}},
        HintCase{"GroupMayOnlyRead", kOpening, EACCES, Device(0, "root", 10, "uucp", 0640),
                 {"only by its owner 'root' (mode 0640)"},
                 {"usermod", "uucp'"}},
        HintCase{"GroupNotJoined", kOpening, EACCES, kDialout,
                 {"belongs to group 'dialout'; join it with 'sudo usermod -aG dialout $USER'"}, {}},
        HintCase{"EpermTheSameAsEacces", kOpening, EPERM, kDialout, {"sudo usermod -aG dialout $USER"}, {}},
        HintCase{"JoinedButNotYetLoggedInAgain", kOpening, EACCES, Joined(kDialout, false, true),
                 {"you have joined it", "log out and in again"},
                 {"usermod"}},
        HintCase{"SessionHasTheGroup", kOpening, EACCES, Joined(kDialout, true, true),
                 {"which this session has", "ls -l /dev/ttyUSB0"},
                 {"usermod", "log out"}},
        HintCase{"OpenToEveryoneYetRefused", kOpening, EACCES, Device(0, "root", 20, "dialout", 0666),
                 {"lets everyone read and write it (mode 0666)", "getfacl /dev/ttyUSB0"},
                 {"usermod"}},
        HintCase{"PathNotSearchable", kOpening, EACCES, Kind(PortKind::kUnknown), {"a directory on the way"}, {}},
        // ---- paths that are no serial port, whatever the error the system gave ----
        HintCase{"RegularFile", kOpening, ENOTTY, Kind(PortKind::kRegularFile),
                 {"/dev/ttyUSB0 is not a serial port (a regular file)", std::string("the serial ports on this machine: ") +
                                                                            kPortsHere},
                 {"Inappropriate ioctl"}},
        HintCase{"Directory", kOpening, EISDIR, Kind(PortKind::kDirectory),
                 {"is not a serial port (a directory)"}, {}},
        HintCase{"FifoOrBlockDevice", kOpening, ENOTTY, Kind(PortKind::kOtherNode),
                 {"is not a serial port (a block device, pipe or socket)"}, {}},
        HintCase{"DevTtyWithoutTerminal", kOpening, ENXIO, Kind(PortKind::kOwnTerminal),
                 {"is not a serial port (the opening process's own terminal)"},
                 {"there is no", "no device answers"}},
        HintCase{"PtyMultiplexer", kOpening, 0, Kind(PortKind::kPtyMultiplexer),
                 {"is not a serial port (the multiplexer that hands out new pseudo-terminals)",
                  "the /dev/pts/N path that tidewren-sim prints"},
                 {}},
        HintCase{"NotATerminalDevice", kOpening, ENOTTY, Kind(PortKind::kSerialDevice),
                 {"is not a serial port (a device that is not a terminal)"}, {}},
        HintCase{"NotSerialAndNoPortsAtAll", kOpening, ENOTTY, Kind(PortKind::kRegularFile, ""),
                 {"there is no serial port on this machine"}, {"the serial ports on this machine:"}},
        // ---- missing, gone, busy ----
        HintCase{"Missing", kOpening, ENOENT, Kind(PortKind::kMissing),
                 {std::string("there is no /dev/ttyUSB0; the ports on this machine: ") + kPortsHere}, {}},
        HintCase{"MissingAndNoPortsAtAll", kOpening, ENOENT, Kind(PortKind::kMissing, ""),
                 {"no serial port at all on this machine"}, {}},
        // An empty name: the window passes it when its list is empty.
        HintCase{"NoNameGiven", kOpening, ENOENT, Kind(PortKind::kMissing),
                 {std::string("no port was named; the ports on this machine: ") + kPortsHere},
                 {"there is no "}, ""},
        HintCase{"NoNameGivenAndNoPortsAtAll", kOpening, ENOENT, Kind(PortKind::kMissing, ""),
                 {"no port was named, and there is no serial port on this machine; is the cable plugged in?"},
                 {"there is no  "}, ""},
        HintCase{"NodeWithoutHardware", kOpening, ENXIO, Kind(PortKind::kSerialDevice),
                 {"no device answers behind /dev/ttyUSB0", kPortsHere}, {"there is no /dev/ttyUSB0"}},
        HintCase{"NodeWithoutDriver", kOpening, ENODEV, Kind(PortKind::kSerialDevice),
                 {"no device answers behind"}, {"there is no /dev/ttyUSB0"}},
        HintCase{"UnpluggedWhileOpening", kOpening, EIO, Kind(PortKind::kSerialDevice), {"went away"}, {}},
        HintCase{"BusyNamesItsHolders", kOpening, EBUSY, Held(kDialout, {"minicom (pid 42)", "screen (pid 7)"}),
                 {"/dev/ttyUSB0 is held by minicom (pid 42), screen (pid 7)", "ModemManager"}, {}},
        HintCase{"BusyWithoutKnownHolder", kOpening, EBUSY, kDialout, {"another program has the port open"},
                 {"is held by"}},
        HintCase{"NoSystemError", kOpening, 0, kDialout, {}, {}},
        // ---- a port that was open: the line went away ----
        HintCase{"HungUpInTransfer", kInUse, EIO, kDialout,
                 {"the cable or the dive computer went away from /dev/ttyUSB0", "plug it in again"},
                 {"(the port is gone)", "usermod"}},
        HintCase{"AdapterUnpluggedInTransfer", kInUse, ENODEV, Kind(PortKind::kMissing),
                 {"went away from /dev/ttyUSB0 (the port is gone)"},
                 {"there is no"}},
        HintCase{"NoDeviceInTransfer", kInUse, ENXIO, kDialout, {"went away"}, {}},
        HintCase{"OtherErrorInTransfer", kInUse, EACCES, kRootOnly, {}, {}}),
    [](const ::testing::TestParamInfo<HintCase>& info) { return std::string(info.param.name); });

// The mode is a whole st_mode, type bits included, and the device numbers are given apart, so the
// rules can be checked without such nodes existing on the machine.
struct KindCase {
  const char* name;
  unsigned mode;
  unsigned major;
  unsigned minor;
  PortKind expected;
  friend void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }
};

class KindTable : public ::testing::TestWithParam<KindCase> {};

TEST_P(KindTable, FromStatModeAndDeviceNumbers) {
  EXPECT_EQ(KindOf(GetParam().mode, GetParam().major, GetParam().minor), GetParam().expected);
}

// Under major 5 the minor decides: 0 is the process's own terminal, 2 the multiplexer, while 1,
// the console, stays a serial device. Majors 136 and 143 are the two ends of the range Linux gives
// to pseudo-terminal slaves. For nodes that are not character devices the type bits settle the
// kind.
INSTANTIATE_TEST_SUITE_P(
    Table, KindTable,
    ::testing::Values(KindCase{"DevTty", S_IFCHR | 0666, 5, 0, PortKind::kOwnTerminal},
                      KindCase{"DevPtmx", S_IFCHR | 0666, 5, 2, PortKind::kPtyMultiplexer},
                      KindCase{"DevConsole", S_IFCHR | 0600, 5, 1, PortKind::kSerialDevice},
                      KindCase{"FirstPtySlave", S_IFCHR | 0620, 136, 0, PortKind::kSerialDevice},
                      KindCase{"LastPtySlaveMajor", S_IFCHR | 0620, 143, 9, PortKind::kSerialDevice},
                      KindCase{"Uart", S_IFCHR | 0660, 4, 64, PortKind::kSerialDevice},
                      KindCase{"UsbAdapter", S_IFCHR | 0660, 188, 0, PortKind::kSerialDevice},
                      KindCase{"RegularFile", S_IFREG | 0644, 0, 0, PortKind::kRegularFile},
                      KindCase{"Directory", S_IFDIR | 0755, 0, 0, PortKind::kDirectory},
                      KindCase{"BlockDevice", S_IFBLK | 0660, 8, 0, PortKind::kOtherNode},
                      KindCase{"Fifo", S_IFIFO | 0644, 0, 0, PortKind::kOtherNode},
                      KindCase{"Socket", S_IFSOCK | 0755, 0, 0, PortKind::kOtherNode}),
    [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

// Real paths, symlinks followed: the emulator's ports are symlinks to
// pseudo-terminal slaves, and those are ports.
class DescribedPort : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no test goes on to build paths
  // from an empty folder name.
  void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }
  std::string Path(const char* name) const { return dir_.File(name); }
  // gtest builds a new fixture for each test, so every test has its own TempDir object.
  tidewren::testing::TempDir dir_;
};

TEST_F(DescribedPort, KindOfRealPathsWithSymlinksFollowed) {
  const std::string file = Path("file");
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // anything looks at it.
  std::ofstream(file) << "x";
  // Must live until the loop below is done: the slave's node under /dev/pts disappears once its
  // master is closed.
  const tidewren::testing::PtyPair pty;
  const std::string& slave = pty.PortPath();
  ASSERT_EQ(::symlink(slave.c_str(), Path("pty-link").c_str()), 0);
  ASSERT_EQ(::symlink(file.c_str(), Path("file-link").c_str()), 0);
  // symlink() does not check its target, so this succeeds although "nowhere" is never created.
  ASSERT_EQ(::symlink(Path("nowhere").c_str(), Path("broken-link").c_str()), 0);

  // The path below a regular file fails in stat with ENOTDIR, not ENOENT, and still has to count
  // as missing. /dev/tty can be examined with stat even when the test runs without a controlling
  // terminal, where opening it would fail.
  const struct {
    std::string path;
    PortKind expected;
  } cases[] = {
      {slave, PortKind::kSerialDevice},
      {Path("pty-link"), PortKind::kSerialDevice},
      {file, PortKind::kRegularFile},
      {Path("file-link"), PortKind::kRegularFile},
      {dir_.path(), PortKind::kDirectory},
      {Path("nowhere"), PortKind::kMissing},
      {Path("broken-link"), PortKind::kMissing},
      {file + "/below-a-file", PortKind::kMissing},
      {"/dev/ptmx", PortKind::kPtyMultiplexer},
      {"/dev/tty", PortKind::kOwnTerminal},
  };
  for (const auto& c : cases) EXPECT_EQ(DescribePort(c.path).kind, c.expected) << c.path;
}

TEST_F(DescribedPort, OwnerGroupAndModeComeFromTheFile) {
  const std::string file = Path("file");
  std::ofstream(file) << "x";
  // The stream creates the file with a mode cut down by the umask; chmod sets exactly 0640
  // whatever the umask is.
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  const PortFacts facts = DescribePort(file);
  // The file type must be masked off: the st_mode of this file is 0100640, and only 0640 is
  // expected.
  EXPECT_EQ(facts.mode, 0640u);
  EXPECT_EQ(facts.ownerUid, ::getuid());
  // A new file normally takes the effective group of the process that creates it, hence getegid.
  EXPECT_EQ(facts.groupGid, ::getegid());
  // This needs the user and the group running the test to have names in the system's databases.
  EXPECT_FALSE(facts.ownerName.empty());
  EXPECT_FALSE(facts.groupName.empty());
  EXPECT_TRUE(facts.sessionHasGroup) << "a file made by this process has the process's group";
}

// A process table faked under a folder of the test's: the holders are found
// whichever name of the device the port is given by (a relative by-id link, a
// linked folder on the way), and this process is never among them.
TEST_F(DescribedPort, HoldersAreFoundByEveryNameOfThePort) {
  namespace fs = std::filesystem;
  const fs::path dev = Path("dev");
  fs::create_directories(dev / "serial/by-id");
  // A plain empty file stands in for the device, since the faked descriptors are links that only
  // have to lead to it.
  std::ofstream((dev / "ttyUSB0").string()) << "";
  // A relative target is resolved from the link's own folder: from dev/serial/by-id, two steps up
  // lead to dev/ttyUSB0.
  fs::create_symlink("../../ttyUSB0", dev / "serial/by-id/usb-adapter");
  fs::create_symlink(dev, Path("dev-link"));
  // The kernel shows resolved paths in a process's fd folder, so the faked links need one too,
  // even if the temporary folder is itself reached through a symlink.
  const fs::path device = fs::canonical(dev / "ttyUSB0");
  // Lays out the parts of a /proc entry that the search needs: comm with the name and fd/3 as a
  // link to the open file. The kernel ends comm with a newline, so this does too, and the expected
  // "minicom (pid 42)" shows that it must be stripped.
  const auto process = [this](const std::string& pid, const char* name, const fs::path& file) {
    fs::create_directories(Path("proc") + "/" + pid + "/fd");
    std::ofstream(Path("proc") + "/" + pid + "/comm") << name << "\n";
    fs::create_symlink(file, Path("proc") + "/" + pid + "/fd/3");
  };
  // Of the three processes only 42 may be reported: 43 has another file open, and the last one has
  // the port open but carries this test's own pid.
  process("42", "minicom", device);
  process("43", "bash", "/dev/null");
  process(std::to_string(::getpid()), "self", device);

  for (const std::string& port : {(dev / "ttyUSB0").string(), (dev / "serial/by-id/usb-adapter").string(),
                                  Path("dev-link") + "/serial/by-id/usb-adapter"}) {
    const std::vector<PortHolder> holders = PortHolders(port, Path("proc"));
    ASSERT_EQ(holders.size(), 1u) << port;
    EXPECT_EQ(HolderText(holders[0]), "minicom (pid 42)") << port;
  }
  // A port that does not exist gives an empty list rather than an error.
  EXPECT_TRUE(PortHolders((dev / "ttyUSB1").string(), Path("proc")).empty());
}

// A child process that opens `path` and keeps it open until the test ends
// it. With `otherFile` it first gives itself a mount namespace of its own in
// which `otherFile` is bound over `path`: its descriptor then shows `path`
// but holds another file, as a process does in a chroot with a
// pseudo-terminal instance of its own. Returns the child's pid once the file
// is open, or -1 when the child could not do it.
pid_t ChildHolding(const std::string& path, const std::string& otherFile = "") {
  // The pipe tells the parent how the child fared: one byte means the path is open, end of file
  // means the child exited first.
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ready[0]);
    // The order matters. unshare comes first so that the mounts below touch only the child's
    // namespace; making the whole tree private then stops the bind from spreading back to the rest
    // of the system, where mounts are often shared; only then is the other file bound over the
    // path. The first step that fails skips the rest.
    if (!otherFile.empty() &&
        (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
         ::mount(otherFile.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0)) {
      ::_exit(1);
    }
    // The descriptor is not stored, because it stays open until the process ends. O_NOCTTY keeps
    // the terminal from becoming the controlling terminal of the child. _exit leaves without
    // running the exit handlers and flushing the buffers copied from the parent.
    if (::open(path.c_str(), O_RDWR | O_NOCTTY) < 0) ::_exit(1);
    const char byte = 1;
    if (::write(ready[1], &byte, 1) != 1) ::_exit(1);
    ::pause();
    ::_exit(0);
  }
  ::close(ready[1]);
  char byte = 0;
  // The parent's write end has to be closed by now: while it is open, read would wait forever for
  // a child that failed instead of returning 0. A failed fork gives -1 and skips the read.
  const bool opened = child > 0 && ::read(ready[0], &byte, 1) == 1;
  ::close(ready[0]);
  // The failed child has exited by itself; waiting for it keeps it from staying behind as a
  // zombie.
  if (child > 0 && !opened) {
    ::waitpid(child, nullptr, 0);
    return -1;
  }
  return opened ? child : -1;
}

// The guard matters beyond tidiness: kill with -1 signals every process the caller may signal, and
// with 0 the caller's whole process group. The wait afterwards means that the child's descriptors
// are closed on return.
void EndChild(pid_t child) {
  if (child <= 0) return;
  ::kill(child, SIGTERM);
  ::waitpid(child, nullptr, 0);
}

// On the real process file system a holder is told by the file it has open,
// not by the path its descriptor shows: a process that shows the port's path
// for another pseudo-terminal (bound over it in a namespace of its own) holds
// nothing of ours.
TEST(PortHoldersOnThisMachine, AreToldByTheFileTheyHoldNotByItsPath) {
  const tidewren::testing::PtyPair port;
  const tidewren::testing::PtyPair other;
  const pid_t holder = ChildHolding(port.PortPath());
  ASSERT_GT(holder, 0);
  const pid_t lookalike = ChildHolding(port.PortPath(), other.PortPath());
  // GTEST_SKIP returns from the test, so the first child must be ended before it.
  if (lookalike < 0) {
    EndChild(holder);
    GTEST_SKIP() << "a mount namespace of its own needs root and a system that allows one";
  }
  // Taken while both children still have their files open. They are ended before the checks, so a
  // failing check leaves no process behind.
  const std::vector<PortHolder> holders = PortHolders(port.PortPath());
  EndChild(holder);
  EndChild(lookalike);
  const auto listed = [&holders](pid_t pid) {
    return std::any_of(holders.begin(), holders.end(),
                       [pid](const PortHolder& h) { return h.pid == std::to_string(pid); });
  };
  EXPECT_TRUE(listed(holder));
  EXPECT_FALSE(listed(lookalike));
  // Together with the check on the holder, this rules out any further entry, the test process
  // included.
  EXPECT_EQ(holders.size(), 1u);
}

TEST_F(DescribedPort, PortListIsAskedForOnlyWhenAHintShowsIt) {
  int asked = 0;
  // Counts its calls through a reference, so the checks below see a running total: 1 after the
  // first call of PortHints, 2 after the second, and still 2 after the third.
  const PortLister lister = [&asked] {
    ++asked;
    return std::string("/dev/ttyS9");
  };
  const std::string file = Path("file");
  std::ofstream(file) << "x";
  const std::vector<std::string> notSerial = PortHints(file, PortStage::kOpening, ENOTTY, lister);
  EXPECT_EQ(asked, 1);
  EXPECT_NE(std::find(notSerial.begin(), notSerial.end(), "the serial ports on this machine: /dev/ttyS9"),
            notSerial.end());

  const std::vector<std::string> missing = PortHints(Path("nowhere"), PortStage::kOpening, ENOENT, lister);
  EXPECT_EQ(asked, 2);
  // Compares the whole list, so this must be the only hint for a missing port, whereas the check
  // above merely looks for one line among several.
  EXPECT_EQ(missing, std::vector<std::string>{"there is no " + Path("nowhere") + "; the ports on this machine: /dev/ttyS9"});

  // The hints themselves are of no interest here, only that the lister is not called.
  PortHints(file, PortStage::kInUse, EIO, lister);
  EXPECT_EQ(asked, 2) << "a line that went away needs no list";
}

}  // namespace
}  // namespace tidewren::ports
