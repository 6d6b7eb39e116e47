// The doctor's examination of a machine faked as a tree of files: sysfs with
// USB devices and kernel modules, /proc with running programs and their open
// files, /run with systemd's units, the udev rules of /usr/lib and /etc, and
// the device files' facts as a faked user sees them.
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "doctor/machine.h"
#include "tests/support/file_contents.h"
#include "tests/support/pasted_command.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged.h"

namespace tidewren::doctor {
namespace {

namespace fs = std::filesystem;
using ports::PortFacts;
using ports::SerialPort;
using ports::UsbAdapter;
using testing::TempDir;

constexpr const char* kFtdiPath = "/dev/ttyUSB0";
constexpr const char* kCh340Path = "/dev/ttyUSB1";
// Two lines of a brltty rules file: a comment that spells the chip in capitals, and the rule
// itself, which matches the kernel's lower-case PRODUCT string. Tests write it under various file
// names to see which files count as brltty's.
constexpr const char* kCh340Claim = "# Device: 1A86:7523\nENV{PRODUCT}==\"1a86/7523/*\", GOTO=\"brltty_usb_run\"\n";

// The strings of UsbAdapter go in by position: vendor id, product id, maker, product name, serial
// number, driver. The path is the plain /dev one that findings show to the user, although the
// device file's facts are looked up under the fake root.
SerialPort FtdiPort() {
  SerialPort port;
  port.path = kFtdiPath;
  port.byId = {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0"};
  port.usb = UsbAdapter{"0403", "6001", "FTDI", "FT232R USB UART", "A1B2C3", "ftdi_sio"};
  return port;
}

// Unlike the FTDI port, this one has no by-id link, maker or serial number. Its driver is ch341,
// which is also the module name that the fixes for this chip load.
SerialPort Ch340Port() {
  SerialPort port;
  port.path = kCh340Path;
  port.usb = UsbAdapter{"1a86", "7523", "", "USB Serial", "", "ch341"};
  return port;
}

// Has no USB adapter at all, so a check that reads `usb` has nothing to work with here.
SerialPort EmulatedPort() {
  SerialPort port;
  port.path = "/dev/pts/7";
  port.emulated = true;
  return port;
}

// Builds a machine in a temporary directory. A test first puts modules, programs, units, rules and
// USB devices in place with the helpers, then calls Examine, which runs the doctor on whatever the
// tree holds at that moment. The tree stays between calls, so a test can change one thing and
// examine again.
class FakeMachine : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so nothing is built on an empty
    // path.
    ASSERT_FALSE(dir_.path().empty());
    // The roots are given by position: sys, dev, run, etc, usr/lib, proc. Swapping two would send
    // the doctor to the wrong tree without a compile error.
    machine_.roots = {dir_.File("sys"), dir_.File("dev"), dir_.File("run"), dir_.File("etc"), dir_.File("usr/lib"),
                      dir_.File("proc")};
    // Three of the roots always exist. The run, etc and usr/lib trees appear when a test first
    // writes into them, so a test that writes nothing there also covers a machine without those
    // directories.
    for (const std::string& root : {machine_.roots.sys, machine_.roots.dev, machine_.roots.proc}) fs::create_directories(root);
    machine_.account = {1000, "diver"};
    // Facts are keyed by the full path under the temporary directory. A file with no entry counts
    // as accessible through dialout, so tests about other checks get no access problem to count.
    machine_.describePort = [this](const std::string& file) {
      const auto found = facts_.find(file);
      return found != facts_.end() ? found->second : Dialout(true);
    };
  }

  // root:dialout 0660, with or without the group in this session.
  static PortFacts Dialout(bool inSession) {
    PortFacts facts;
    facts.kind = ports::PortKind::kSerialDevice;
    facts.ownerName = "root";
    facts.groupGid = 20;
    facts.groupName = "dialout";
    // Others get no rights from 0660, and the owner is root, so the group alone decides whether
    // this user may open the port.
    facts.mode = 0660;
    facts.sessionHasGroup = inSession;
    return facts;
  }

  void Write(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(dir_.File(path)).parent_path());
    tidewren::testing::WriteFileText(dir_.File(path), text);
  }
  // The target is stored just as given, not moved under the temporary directory. A link to
  // /dev/null therefore reaches the real one, and a target that doesn't exist leaves a dangling
  // link, which is fine for links whose text is what counts. Creating a link where a file already
  // stands throws.
  void Link(const std::string& path, const std::string& target) {
    fs::create_directories(fs::path(dir_.File(path)).parent_path());
    fs::create_symlink(target, dir_.File(path));
  }

  // A module counts as loaded when its directory exists under sys/module; the directory can be
  // empty.
  void LoadModule(const std::string& name) { fs::create_directories(dir_.File("sys/module/" + name)); }
  void RunProgram(int pid, const std::string& name) { Write("proc/" + std::to_string(pid) + "/comm", name + "\n"); }
  // systemd keeps a link for a running unit whose target is its invocation id, not a file, so this
  // link dangles on purpose.
  void RunUnit(const std::string& unit) { Link("run/systemd/units/invocation:" + unit, "0123456789abcdef"); }
  // A USB device in sysfs, its interface bound to `driver` ("" for none), with or without a terminal below.
  void PlugUsb(const std::string& name, const std::string& vendor, const std::string& product,
               const std::string& driver, bool terminal) {
    const std::string device = "sys/bus/usb/devices/" + name;
    Write(device + "/idVendor", vendor + "\n");
    Write(device + "/idProduct", product + "\n");
    // sysfs names an interface after its device with the configuration and interface number added:
    // device 1-1 has the interface 1-1:1.0. The ids belong to the device, the driver and the
    // terminal to the interface.
    const std::string interface = device + ":1.0";
    Write(interface + "/uevent", "DEVTYPE=usb_interface\n" + (driver.empty() ? "" : "DRIVER=" + driver + "\n"));
    // The terminal directory is called ttyUSB0 whichever device it is under. Its presence is what
    // tells an adapter with a port from one without.
    if (terminal) fs::create_directories(dir_.File(interface + "/ttyUSB0"));
  }

  // Every problem found on any machine the tests set up comes with the
  // command that fixes it, as the doctor promises.
  std::vector<Finding> Examine(std::vector<SerialPort> ports) {
    machine_.ports = std::move(ports);
    std::vector<Finding> findings = ExamineMachine(machine_);
    for (const Finding& finding : findings) {
      if (finding.verdict == Verdict::kProblem) {
        // Checked here rather than in single tests, so that each examination made through this
        // helper is held to it. The failure doesn't stop the test.
        EXPECT_FALSE(finding.fix.empty()) << "no command for the problem: " << finding.text;
      }
    }
    return findings;
  }

  TempDir dir_;
  Machine machine_;
  std::map<std::string, PortFacts> facts_;  // by device file under the fake /dev
};

// The finding of `check` about `subject`; a failed assertion when there is none.
const Finding* Find(const std::vector<Finding>& findings, const std::string& subject, const std::string& check) {
  // Gives the first match as a pointer into `findings`, or nullptr when nothing matches. The
  // pointer dies when that vector is assigned again, so a test that examines twice has to look its
  // finding up anew.
  for (const Finding& finding : findings) {
    if (finding.subject == subject && finding.check == check) return &finding;
  }
  return nullptr;
}

// Renders the findings as text for failure messages, so a failed expectation shows what the doctor
// did report.
std::string Dump(const std::vector<Finding>& findings) {
  std::string text;
  for (const Finding& f : findings) {
    text += std::string(VerdictName(f.verdict)) + " [" + f.subject + " " + f.check + "] " + f.text +
            (f.fix.empty() ? "" : "\n    fix: " + f.fix) + "\n";
  }
  return text;
}

TEST_F(FakeMachine, AReadyAdapterLeavesNothingInTheWay) {
  LoadModule("ftdi_sio");
  PlugUsb("1-1", "0403", "6001", "ftdi_sio", true);
  const std::vector<Finding> findings = Examine({FtdiPort()});
  EXPECT_EQ(CountProblems(findings), 0u) << Dump(findings);
  const Finding* driver = Find(findings, kFtdiPath, "driver");
  ASSERT_NE(driver, nullptr) << Dump(findings);
  // The word "loaded" rests on the module directory made above, not on the port's own driver
  // string.
  EXPECT_EQ(driver->text, "/dev/ttyUSB0 is driven by ftdi_sio (loaded)");
  const Finding* port = Find(findings, kFtdiPath, "port");
  ASSERT_NE(port, nullptr);
  EXPECT_NE(port->text.find("USB 0403:6001 FTDI FT232R USB UART"), std::string::npos) << port->text;
  EXPECT_NE(port->text.find("/dev/serial/by-id/usb-FTDI"), std::string::npos) << port->text;
  EXPECT_EQ(Find(findings, "ModemManager", "modemmanager")->text, "ModemManager is not running");
  EXPECT_EQ(Find(findings, "brltty", "brltty")->text, "brltty's udev rules are not installed");
}

// The facts as the system's own reader gives them, for a device file of a
// group that the user neither has nor is listed in: run as nobody, with the
// file given such a group, which only root can do.
TEST_F(FakeMachine, APortOfAGroupTheUserIsNotInAsTheSystemDescribesIt) {
  if (!tidewren::testing::RunningAsRoot()) GTEST_SKIP() << "giving a file a group its user is not in needs root";
  // Starts from 4242 and goes up until the number has no group entry. With no name to show, the
  // fix has to give the group by number, for example "sudo usermod -aG 4242 nobody".
  gid_t gid = 4242;
  while (::getgrgid(gid) != nullptr) ++gid;  // a group no one is listed in
  Write("dev/ttyUSB0", "");
  const std::string file = dir_.File("dev/ttyUSB0");
  // Owner root, an unlisted group and mode 0660 together leave nobody with no way in: neither
  // owner nor group applies, and others have no rights.
  ASSERT_EQ(::chown(file.c_str(), 0, gid), 0);
  ASSERT_EQ(::chmod(file.c_str(), 0660), 0);
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0711), 0);  // nobody may pass through to it
  // Replaces the fixture's faked lookup, so owner, group and mode come from the real file made
  // above.
  machine_.describePort = [](const std::string& path) { return ports::DescribePort(path); };
  machine_.account = {tidewren::testing::kNobody, "nobody"};
  machine_.ports = {FtdiPort()};
  // The examination runs in the unprivileged child and its outcome comes back as a string to be
  // compared here, since a gtest failure recorded in a child process would not reach this one.
  const std::optional<std::string> access = tidewren::testing::RunUnprivileged([this] {
    for (const Finding& finding : ExamineMachine(machine_)) {
      if (finding.check == "access") return std::string(VerdictName(finding.verdict)) + ": " + finding.fix;
    }
    return std::string("no access finding");
  });
  ASSERT_TRUE(access.has_value()) << "the unprivileged child failed";
  EXPECT_EQ(*access, "problem: sudo usermod -aG " + std::to_string(gid) + " nobody");
}

TEST_F(FakeMachine, TheAccessCheckReadsTheDeviceFileUnderTheDevRoot) {
  // The key is the file under the fake dev root. If the doctor asked about the plain /dev/ttyUSB0
  // instead, the lookup would miss, the accessible default would apply and the expected problem
  // would be absent.
  facts_[dir_.File("dev/ttyUSB0")] = Dialout(false);
  const std::vector<Finding> findings = Examine({FtdiPort()});
  const Finding* access = Find(findings, kFtdiPath, "access");
  ASSERT_NE(access, nullptr) << Dump(findings);
  EXPECT_EQ(access->verdict, Verdict::kProblem);
  EXPECT_EQ(access->fix, "sudo usermod -aG dialout diver");
  EXPECT_EQ(CountProblems(findings), 1u) << Dump(findings);
}

// One row of the table: what the machine shows of ModemManager, and what the doctor should say of
// it. When `portFinding` is false, `verdict` isn't looked at. `global` is a part of the text of
// the overall finding, which is expected in every row.
struct ModemManagerCase {
  const char* name;
  bool process;      // its process is there
  bool unit;         // systemd runs its unit (seen when /proc hides the process)
  bool ignored;      // udev sets ID_MM_DEVICE_IGNORE for the port
  bool portFinding;  // the port gets a finding about it
  Verdict verdict;   // ...with this verdict
  const char* global;
};

class ModemManagerTest : public FakeMachine, public ::testing::WithParamInterface<ModemManagerCase> {};

TEST_P(ModemManagerTest, MattersOnlyWhileRunningAndWithoutTheIgnoreFlag) {
  const ModemManagerCase& c = GetParam();
  if (c.process) RunProgram(812, "ModemManager");
  RunProgram(900, "ModemManagerX");  // another name: not it
  if (c.unit) RunUnit("ModemManager.service");
  SerialPort port = FtdiPort();
  port.modemManagerIgnores = c.ignored;
  const std::vector<Finding> findings = Examine({port});
  const Finding* perPort = Find(findings, kFtdiPath, "modemmanager");
  ASSERT_EQ(perPort != nullptr, c.portFinding) << Dump(findings);
  if (perPort != nullptr) {
    EXPECT_EQ(perPort->verdict, c.verdict) << Dump(findings);
    if (c.verdict != Verdict::kOk) {
      // The rule names the adapter by its own ids, here 0403:6001. It goes through "sudo tee -a"
      // because a plain shell redirection would open the file without root's rights, and -a keeps
      // the rules already in it.
      EXPECT_EQ(perPort->fix,
                "echo 'SUBSYSTEMS==\"usb\", ATTRS{idVendor}==\"0403\", ATTRS{idProduct}==\"6001\", "
                "ENV{ID_MM_DEVICE_IGNORE}=\"1\"' | sudo tee -a /etc/udev/rules.d/70-tidewren-cable.rules && "
                "sudo udevadm control --reload-rules");
    }
  }
  EXPECT_EQ(CountProblems(findings), c.portFinding && c.verdict == Verdict::kProblem ? 1u : 0u) << Dump(findings);
  EXPECT_NE(Find(findings, "ModemManager", "modemmanager")->text.find(c.global), std::string::npos) << Dump(findings);
}

// With the process hidden, the overall text names the systemd unit, as no pid is known. In the
// last row both are there and the pid is what shows. An unflagged port gets a note rather than a
// problem, so no row expects a problem to be counted.
INSTANTIATE_TEST_SUITE_P(
    Table, ModemManagerTest,
    ::testing::Values(ModemManagerCase{"NotRunning", false, false, false, false, Verdict::kOk, "is not running"},
                      ModemManagerCase{"RunningUnflagged", true, false, false, true, Verdict::kNote, "(pid 812)"},
                      ModemManagerCase{"UnitOnlyUnflagged", false, true, false, true, Verdict::kNote,
                                       "as systemd's ModemManager.service"},
                      ModemManagerCase{"RunningFlagged", true, true, true, true, Verdict::kOk, "(pid 812)"}),
    [](const ::testing::TestParamInfo<ModemManagerCase>& info) { return std::string(info.param.name); });

TEST_F(FakeMachine, BrlttyRulesThatClaimThePortsAdapterStandInTheWay) {
  Write("usr/lib/udev/rules.d/85-brltty.rules", kCh340Claim);
  // Holds the very same claim as the brltty file, so the file's name is what makes the difference.
  // Were it read too, the finding could name this file instead.
  Write("usr/lib/udev/rules.d/60-other.rules", kCh340Claim);  // not brltty's
  RunProgram(300, "brltty");
  const std::vector<Finding> findings = Examine({FtdiPort(), Ch340Port()});
  EXPECT_EQ(Find(findings, kFtdiPath, "brltty"), nullptr) << Dump(findings);
  const Finding* claim = Find(findings, kCh340Path, "brltty");
  ASSERT_NE(claim, nullptr) << Dump(findings);
  EXPECT_EQ(claim->verdict, Verdict::kProblem);
  // The path in the text is the one on a real system, without the temporary directory in front, so
  // the fix can be pasted as it stands.
  EXPECT_NE(claim->text.find("(/usr/lib/udev/rules.d/85-brltty.rules) claim 1a86:7523"), std::string::npos)
      << claim->text;
  EXPECT_EQ(claim->fix,
            "sudo ln -s /dev/null /etc/udev/rules.d/85-brltty.rules && sudo udevadm control --reload-rules");
  const Finding* overall = Find(findings, "brltty", "brltty");
  EXPECT_NE(overall->text.find("brltty is running (pid 300)"), std::string::npos) << overall->text;
  // The claim on the CH340 is the one problem. The running brltty process adds none of its own,
  // and the FTDI adapter beside it is untouched.
  EXPECT_EQ(CountProblems(findings), 1u) << Dump(findings);
}

// /etc/udev/rules.d hides a file of the same name: a mask, the administrator's
// own version, or one that still claims the chip (edited, not masked, as fix).
TEST_F(FakeMachine, BrlttyRulesInEtcOverrideThoseInUsrLib) {
  Write("usr/lib/udev/rules.d/85-brltty.rules", kCh340Claim);
  Link("etc/udev/rules.d/85-brltty.rules", "/dev/null");
  std::vector<Finding> findings = Examine({Ch340Port()});
  EXPECT_EQ(CountProblems(findings), 0u) << Dump(findings);
  EXPECT_EQ(Find(findings, "brltty", "brltty")->text,
            "brltty's udev rules are masked (/etc/udev/rules.d/85-brltty.rules)");

  // The link has to go first: opening the path for writing would follow it into /dev/null and
  // leave the mask in place.
  fs::remove(dir_.File("etc/udev/rules.d/85-brltty.rules"));
  // The claim is commented out, so this file claims nothing. It still hides the /usr/lib file of
  // the same name, whose active claim must not count.
  Write("etc/udev/rules.d/85-brltty.rules", "# ENV{PRODUCT}==\"1a86/7523/*\", GOTO=\"brltty_usb_run\"\n");
  findings = Examine({Ch340Port()});
  EXPECT_EQ(CountProblems(findings), 0u) << Dump(findings);
  EXPECT_NE(Find(findings, "brltty", "brltty")->text.find("they claim no USB serial chip"), std::string::npos);

  Write("etc/udev/rules.d/85-brltty.rules", kCh340Claim);
  findings = Examine({Ch340Port()});
  const Finding* claim = Find(findings, kCh340Path, "brltty");
  ASSERT_NE(claim, nullptr) << Dump(findings);
  // Masking can't work here, because "ln -s" fails when the name is already taken in /etc.
  EXPECT_EQ(claim->fix, "sudoedit /etc/udev/rules.d/85-brltty.rules");
}

TEST_F(FakeMachine, BrlttyClaimingAChipNoCableUsesIsANoteWithItsFix) {
  // Another file name than in the tests above, so the mask in the fix must take its name from the
  // file that was found.
  Write("usr/lib/udev/rules.d/90-brltty-device.rules", kCh340Claim);
  const std::vector<Finding> findings = Examine({FtdiPort()});
  EXPECT_EQ(CountProblems(findings), 0u) << Dump(findings);
  const Finding* overall = Find(findings, "brltty", "brltty");
  // The rules would take a CH340, but the machine's one port is an FTDI, so nothing is blocked now
  // and the finding stays below a problem.
  EXPECT_EQ(overall->verdict, Verdict::kNote);
  EXPECT_NE(overall->text.find("CH340 (1a86:7523)"), std::string::npos) << overall->text;
  EXPECT_EQ(overall->fix,
            "sudo ln -s /dev/null /etc/udev/rules.d/90-brltty-device.rules && sudo udevadm control --reload-rules");
}

// A rules file's name is one argument of the fix whatever it holds: pasted,
// the fix runs what it shows and nothing the name smuggles in.
TEST_F(FakeMachine, ACraftedRulesFileNameIsOneArgumentOfTheFix) {
  // Holds a space, a semicolon, both forms of command substitution and a single quote. The quote
  // matters most: merely putting the name between single quotes would end the quoting in the
  // middle of it.
  const std::string name = "85-brltty;touch X;$(touch Y)'`touch Z`.rules";
  Write("usr/lib/udev/rules.d/" + name, kCh340Claim);
  const std::vector<Finding> findings = Examine({Ch340Port()});
  const Finding* claim = Find(findings, kCh340Path, "brltty");
  ASSERT_NE(claim, nullptr) << Dump(findings);
  // The expected output has each argument in its own angle brackets and each command on its own
  // line. A name that split at the space or the semicolon would show as further arguments or
  // lines.
  EXPECT_EQ(tidewren::testing::RunPasted(claim->fix),
            "sudo <ln> <-s> </dev/null> </etc/udev/rules.d/" + name + ">\n"
            "sudo <udevadm> <control> <--reload-rules>\n")
      << claim->fix;
}

// A USB serial chip without a terminal: the port never came. Why, in the
// order the doctor asks: brltty's rules, the missing module, another driver.
struct PortlessCase {
  const char* name;
  bool brlttyClaims;
  bool moduleLoaded;
  // The driver bound to the interface of the portless adapter, or "" for none.
  const char* driver;
  const char* inText;
  const char* fix;
};

class PortlessAdapterTest : public FakeMachine, public ::testing::WithParamInterface<PortlessCase> {};

// The findings are looked up by the USB device's name, such as 1-2, since an adapter without a
// port has no device file to be called by. Problems aren't counted, because the CH340 port passed
// to Examine can have a brltty problem of its own.
TEST_P(PortlessAdapterTest, SaysWhyThePortDidNotCome) {
  const PortlessCase& c = GetParam();
  if (c.brlttyClaims) Write("usr/lib/udev/rules.d/85-brltty.rules", kCh340Claim);
  if (c.moduleLoaded) LoadModule("ch341");
  PlugUsb("1-2", "1a86", "7523", c.driver, false);
  PlugUsb("1-3", "046d", "c52b", "usbhid", false);  // a mouse: no serial chip
  // Has the same ids as the portless 1-2, so the doctor must tell the two apart by the terminal
  // below the interface.
  PlugUsb("1-4", "1a86", "7523", "ch341", true);    // a second CH340, with its port
  const std::vector<Finding> findings = Examine({Ch340Port()});
  EXPECT_EQ(Find(findings, "1-3", "adapter"), nullptr) << Dump(findings);
  EXPECT_EQ(Find(findings, "1-4", "adapter"), nullptr) << Dump(findings);
  const Finding* adapter = Find(findings, "1-2", "adapter");
  ASSERT_NE(adapter, nullptr) << Dump(findings);
  EXPECT_EQ(adapter->verdict, Verdict::kProblem);
  EXPECT_NE(adapter->text.find("USB 1a86:7523 (a CH340 serial chip) is plugged in but has no serial port"),
            std::string::npos)
      << adapter->text;
  EXPECT_NE(adapter->text.find(c.inText), std::string::npos) << adapter->text;
  EXPECT_EQ(adapter->fix, c.fix);
}

// The first row also has usbfs as its driver, just like the last, so it proves that brltty's claim
// is named before the other driver. In the middle row the missing module explains the missing
// port.
INSTANTIATE_TEST_SUITE_P(
    Table, PortlessAdapterTest,
    ::testing::Values(
        PortlessCase{"ClaimedByBrltty", true, true, "usbfs", "brltty's udev rules",
                     "sudo ln -s /dev/null /etc/udev/rules.d/85-brltty.rules && sudo udevadm control --reload-rules"},
        PortlessCase{"ModuleNotLoaded", false, false, "", "its kernel module ch341 is not loaded", "sudo modprobe ch341"},
        PortlessCase{"AnotherDriverHasIt", false, true, "usbfs", "usbfs has it instead of ch341",
                     "sudo dmesg | tail -n 20"}),
    [](const ::testing::TestParamInfo<PortlessCase>& info) { return std::string(info.param.name); });

TEST_F(FakeMachine, AProgramHoldingThePortIsNamed) {
  // The file must exist, because fs::canonical below throws for a path that doesn't.
  Write("dev/ttyUSB0", "");
  RunProgram(4242, "minicom");
  // The links in /proc/PID/fd hold resolved paths. The temporary directory may itself lie behind a
  // link, so the target is resolved first to look as the kernel would give it.
  Link("proc/4242/fd/3", fs::canonical(dir_.File("dev/ttyUSB0")).string());
  RunProgram(4243, "bash");
  Link("proc/4243/fd/0", "/dev/pts/1");
  const std::vector<Finding> findings = Examine({FtdiPort()});
  const Finding* holders = Find(findings, kFtdiPath, "holders");
  ASSERT_NE(holders, nullptr) << Dump(findings);
  EXPECT_EQ(holders->verdict, Verdict::kProblem);
  EXPECT_NE(holders->text.find("held open by minicom (pid 4242)"), std::string::npos) << holders->text;
  EXPECT_EQ(holders->fix, "kill 4242");
  EXPECT_EQ(holders->text.find("bash"), std::string::npos) << holders->text;
}

TEST_F(FakeMachine, AnAdapterWithoutADriverNeedsItsModule) {
  SerialPort port = Ch340Port();
  // No driver on the adapter and no ch341 directory under sys/module: both signs of a driver are
  // missing.
  port.usb->driver.clear();
  std::vector<Finding> findings = Examine({port});
  const Finding* driver = Find(findings, kCh340Path, "driver");
  ASSERT_NE(driver, nullptr);
  EXPECT_EQ(driver->verdict, Verdict::kProblem);
  EXPECT_EQ(driver->fix, "sudo modprobe ch341");

  LoadModule("ch341");
  findings = Examine({port});
  // The port's driver string is still empty, so the loaded module alone turns the verdict to ok.
  // The finding is looked up again because `driver` pointed into the old vector.
  EXPECT_EQ(Find(findings, kCh340Path, "driver")->verdict, Verdict::kOk) << Dump(findings);
}

TEST_F(FakeMachine, NoPortAtAllIsAProblemAnEmulatorIsNot) {
  std::vector<Finding> findings = Examine({});
  ASSERT_NE(Find(findings, "ports", "ports"), nullptr) << Dump(findings);
  // With no port there is nothing to repair yet, so the command offered is one that watches the
  // kernel's messages while a cable is plugged in.
  EXPECT_EQ(Find(findings, "ports", "ports")->fix, "sudo dmesg --follow");
  EXPECT_EQ(CountProblems(findings), 1u) << Dump(findings);

  findings = Examine({EmulatedPort()});
  EXPECT_EQ(CountProblems(findings), 0u) << Dump(findings);
  const Finding* emulator = Find(findings, "/dev/pts/7", "emulator");
  ASSERT_NE(emulator, nullptr) << Dump(findings);
  EXPECT_EQ(emulator->verdict, Verdict::kOk);
  // The default facts would give the file root's ownership and the dialout group, so a missing
  // access finding shows the check was passed over, not that it succeeded.
  EXPECT_EQ(Find(findings, "/dev/pts/7", "access"), nullptr) << "an emulator's port is this user's own";
}

}  // namespace
}  // namespace tidewren::doctor
