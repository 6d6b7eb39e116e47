// Why a procedure failed, in the status bar's tooltip: the system's message
// and the same hints tidewren-cli gives, while the status texts stay exactly
// those of the procedure. The simulated port is named after a real
// pseudo-terminal, so that the hints describe a real device file.
#include <QtGlobal>

#if defined(Q_OS_UNIX)

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "app/qt/port_list.h"
#include "tests/support/pty_pair.h"
#include "tests/support/temp_dir.h"
#include "window_fixture.h"

extern char** environ;

namespace tidewren::testing {
namespace {

using ::testing::ElementsAreArray;
using Log = std::vector<std::string>;

Log OpenFails(const char* message) {
  return {"status: Beginning Procedure", "pause 750", "status: Searching for Interface",
          "status: Unable to Open CommPort", std::string("status: ") + message};
}

Log WriteFails(const char* message) {
  return {"status: Beginning Procedure", "pause 750", "status: Searching for Interface",
          "status: Comm Opened Successfully!", "status: Setting Computer Type", "pause 1000",
          std::string("status: ") + message};
}

const Log kInterfaceNotDetected = {"status: Beginning Procedure", "pause 750", "status: Searching for Interface",
                                   "status: The Interface was Not Detected", "status: Interface Not Found",
                                   "status: The Interface was Not Detected"};

// `sleep` with the device open as its standard input, until the end of the test.
class Holder {
 public:
  explicit Holder(const std::string& device) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, device.c_str(), O_RDWR | O_NOCTTY, 0);
    char sleep[] = "sleep";
    char seconds[] = "60";
    char* argv[] = {sleep, seconds, nullptr};
    if (::posix_spawnp(&pid_, "sleep", &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Holder() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

class FailureTooltipTest : public WindowFixture {
 public:
  // For the cases' set-up functions.
  using WindowFixture::ports;

 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    // Only its owner may open the terminal side (mode 0600).
    ASSERT_EQ(::chmod(terminal.PortPath().c_str(), 0600), 0) << std::strerror(errno);
    ASSERT_FALSE(dir.path().empty());
    port = terminal.PortPath();
    AddDevicePort(port);
    ports = {port};
  }

  // The tooltip as lines.
  std::vector<std::string> TipLines() const {
    std::vector<std::string> lines;
    for (const QString& line : window->StatusBar1->toolTip().split('\n')) lines.push_back(line.toStdString());
    return lines;
  }

  // Replaces "{port}" and "{dir}" by the fixture's paths, "{pid}" by the holder's.
  std::string Fill(std::string text) const {
    const std::string pid = holder ? std::to_string(holder->pid()) : "?";
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"{port}", port}, {"{dir}", dir.path()},
                                     {"{pid}", pid}}) {
      for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size())) {
        text.replace(at, key.size(), value);
      }
    }
    return text;
  }

  void TearDown() override {
    holder.reset();
    WindowFixture::TearDown();
  }

 public:
  PtyPair terminal;
  TempDir dir;
  std::string port;
  std::unique_ptr<Holder> holder;
};

struct TooltipCase {
  const char* name;
  // Sets up the ports, faults and processes; runs before the window is created.
  std::function<void(FailureTooltipTest&)> arrange;
  Log shown;                        // what the status bar painted, exactly
  int systemCode;                   // the tooltip's first line is its message; 0: no tooltip
  std::vector<std::string> hints;   // each must appear in one of the lines after the first
  std::vector<std::string> absent;  // none may appear anywhere in the tooltip
  friend void PrintTo(const TooltipCase& c, std::ostream* os) { *os << c.name; }
};

class TooltipTable : public FailureTooltipTest, public ::testing::WithParamInterface<TooltipCase> {};

TEST_P(TooltipTable, SystemMessageThenHintsWhileTheStatusTextStaysExact) {
  const TooltipCase& c = GetParam();
  if (c.arrange) c.arrange(*this);
  if (holder) {
    ASSERT_GT(holder->pid(), 0) << "sleep did not start";
  }
  Start();
  ports = {port, "SIM1"};  // the machine's ports by the time the procedure fails
  EXPECT_THAT(Press(), ElementsAreArray(c.shown));
  EXPECT_EQ("status: " + window->StatusBar1->SimpleText().toStdString(), c.shown.back());

  const QString tip = window->StatusBar1->toolTip();
  if (c.systemCode == 0) {
    EXPECT_EQ(tip, "");
    return;
  }
  const std::vector<std::string> lines = TipLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), std::strerror(c.systemCode)) << tip.toStdString();
  EXPECT_EQ(lines.size() > 1, !c.hints.empty()) << tip.toStdString();
  std::string hints;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    EXPECT_FALSE(lines[i].empty()) << tip.toStdString();
    hints += lines[i] + "\n";
  }
  for (const std::string& text : c.hints) {
    const std::string expected = Fill(text);
    EXPECT_NE(hints.find(expected), std::string::npos) << expected << "\nin\n" << tip.toStdString();
  }
  for (const std::string& text : c.absent) {
    EXPECT_FALSE(tip.contains(QString::fromStdString(Fill(text)))) << text << "\nin\n" << tip.toStdString();
  }
}

// The simulated line's calls of a model change: writes 1 the probe, 2 the
// write-enable, 3 the write; each reply is read in two calls (its first byte,
// then the rest): reads 1-2 the probe's, 3-4 the write-enable's, 5-6 the write's.
INSTANTIATE_TEST_SUITE_P(
    Failures, TooltipTable,
    ::testing::Values(
        TooltipCase{"OpenRefused", [](FailureTooltipTest& t) { t.sim.FailNext(serial::Op::kOpen, EACCES); },
                    OpenFails("Can't Open Com Port"), EACCES,
                    {"{port} may be opened only by its owner '", "(mode 0600)", "a group such as 'dialout'"},
                    {"went away"}},
        TooltipCase{"OpenNotPermitted", [](FailureTooltipTest& t) { t.sim.FailNext(serial::Op::kOpen, EPERM); },
                    OpenFails("Can't Open Com Port"), EPERM, {"{port} may be opened only by its owner '"}, {}},
        TooltipCase{"OpenBusy",
                    [](FailureTooltipTest& t) {
                      t.holder = std::make_unique<Holder>(t.port);
                      t.sim.FailNext(serial::Op::kOpen, EBUSY);
                    },
                    OpenFails("Can't Open Com Port"), EBUSY,
                    {"{port} is held by sleep (pid {pid})", "another program has the port open", "ModemManager"},
                    {}},
        TooltipCase{"OpenWithoutDevice", [](FailureTooltipTest& t) { t.sim.FailNext(serial::Op::kOpen, ENXIO); },
                    OpenFails("Can't Open Com Port"), ENXIO,
                    {"no device answers behind {port}", "the serial ports on this machine: {port}, SIM1"}, {}},
        TooltipCase{"MissingPortListsThoseThereNow",
                    [](FailureTooltipTest& t) { t.ports = {t.dir.File("ttyUSB7")}; },
                    OpenFails("Can't Open Com Port"), ENOENT,
                    {"there is no {dir}/ttyUSB7; the ports on this machine: {port}, SIM1"}, {}},
        TooltipCase{"EmptyPortList", [](FailureTooltipTest& t) { t.ports = {}; },
                    OpenFails("Can't Open Com Port"), ENOENT,
                    {"no port was named; the ports on this machine: {port}, SIM1"}, {"there is no"}},
        TooltipCase{"NotATerminal",
                    [](FailureTooltipTest& t) {
                      const std::string file = t.dir.File("notes.txt");
                      std::ofstream(file) << "x";
                      t.AddDevicePort(file);
                      t.ports = {file};
                      t.sim.FailNext(serial::Op::kGetSettings, ENOTTY);
                    },
                    OpenFails("Critical Error - Terminating Program"), ENOTTY,
                    {"{dir}/notes.txt is not a serial port (a regular file)",
                     "the serial ports on this machine: {port}, SIM1"},
                    {}},
        TooltipCase{"ReadHungUp", [](FailureTooltipTest& t) { t.sim.FailNext(serial::Op::kRead, EIO, 2); },
                    WriteFails("Error on Read"), EIO,
                    {"the cable or the dive computer went away from {port}: unplugged", "plug it in again"},
                    {"(the port is gone)", "usermod"}},
        TooltipCase{"WriteEnableHungUp", [](FailureTooltipTest& t) { t.sim.FailNext(serial::Op::kWrite, EIO, 1); },
                    WriteFails("Error on Write"), EIO, {"the cable or the dive computer went away from {port}"}, {}},
        TooltipCase{"WriteAdapterGone", [](FailureTooltipTest& t) { t.sim.FailNext(serial::Op::kWrite, ENODEV, 2); },
                    WriteFails("Error on Write"), ENODEV, {"went away from {port}"}, {}},
        TooltipCase{"EveryProbeHungUp",
                    [](FailureTooltipTest& t) {
                      for (int probe = 0; probe < 4; ++probe) t.sim.FailNext(serial::Op::kRead, EIO);
                    },
                    kInterfaceNotDetected, EIO, {"went away from {port}"}, {}},
        // A system error with no advice: the message alone.
        TooltipCase{"WriteOtherError", [](FailureTooltipTest& t) { t.sim.FailNext(serial::Op::kWrite, EINVAL, 1); },
                    WriteFails("Error on Write"), EINVAL, {}, {}},
        // Failures that saved no system error leave the tooltip empty.
        TooltipCase{"InterfaceSilent", [](FailureTooltipTest& t) { t.device.faults().silent = true; },
                    kInterfaceNotDetected, 0, {}, {}},
        TooltipCase{"ProbeReadFailsOnceThenAnswers",
                    [](FailureTooltipTest& t) { t.sim.FailNext(serial::Op::kRead, EIO); }, kSuccess, 0, {}, {}},
        TooltipCase{"Success", nullptr, kSuccess, 0, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FailureTooltipTest, TooltipIsClearedWhenTheNextProcedureBegins) {
  Start();
  sim.FailNext(serial::Op::kWrite, EIO, 1);
  Press();
  ASSERT_FALSE(window->StatusBar1->toolTip().isEmpty());
  QString tipDuringFirstPause = "<not seen>";
  onPause = [&](int ms) {
    if (ms == 750) tipDuringFirstPause = window->StatusBar1->toolTip();
  };
  EXPECT_THAT(Press(), ElementsAreArray(kSuccess));
  EXPECT_EQ(tipDuringFirstPause, "");
  EXPECT_EQ(window->StatusBar1->toolTip(), "");
}

TEST_F(FailureTooltipTest, FailureWithoutSystemErrorAfterOneWithItLeavesNoTooltip) {
  Start();
  sim.FailNext(serial::Op::kOpen, EACCES);
  Press();
  ASSERT_FALSE(window->StatusBar1->toolTip().isEmpty());
  device.faults().silent = true;
  EXPECT_EQ(Press().back(), "status: The Interface was Not Detected");
  EXPECT_EQ(window->StatusBar1->toolTip(), "");
}

// A write whose answer failed after it went out: the dive computer may have
// stored the code, so the explanation says what 0x24 holds, read back once.
TEST_F(FailureTooltipTest, AWriteWhoseAnswerFailedSaysWhatTheDiveComputerHolds) {
  Start();
  device.faults().wrongWriteCount = true;
  EXPECT_EQ(Press().back(), "status: Data did not match expected values");
  EXPECT_EQ(window->StatusBar1->toolTip().toStdString(),
            "The write of 0x0A (Vyper) at 0x24 went out, but its acknowledgement failed, so the dive computer may "
            "have stored it; 0x24 holds 0x0A (Vyper) now, as written. Nothing else was changed.");
  EXPECT_TRUE(window->StatusBar1->DetailsButton()->isEnabled());
}

// The explanation without a mouse: after a failure with one, the status bar
// shows "Details", which Alt+D, or Tab to it and Enter, opens in a message box
// that Escape closes; the status text stays as it was.
class DetailsByKeyboard : public FailureTooltipTest {
 protected:
  void Fail() {
    Start();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    sim.FailNext(serial::Op::kWrite, EIO, 1);
    ASSERT_EQ(Press().back(), "status: Error on Write");
    ASSERT_FALSE(window->StatusBar1->toolTip().isEmpty());
  }
  QPushButton* Details() const { return window->StatusBar1->DetailsButton(); }
  // The box that opened, checked against the bar, then closed with Escape.
  void ExpectBoxWithTheExplanationAndCloseIt() {
    QTRY_VERIFY(QApplication::activeModalWidget() != nullptr);
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Error on Write");
    EXPECT_EQ(box->informativeText(), window->StatusBar1->toolTip());
    QTest::keyClick(box, Qt::Key_Escape);
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    EXPECT_EQ(window->StatusBar1->SimpleText(), "Error on Write");
  }
};

TEST_F(DetailsByKeyboard, AltDOpensTheExplanation) {
  Fail();
  EXPECT_TRUE(Details()->isEnabled());
  EXPECT_EQ(Details()->text(), "&Details");
  QTest::keyClick(window.get(), Qt::Key_D, Qt::AltModifier);
  ExpectBoxWithTheExplanationAndCloseIt();
}

TEST_F(DetailsByKeyboard, TabReachesTheButtonAfterThePortListAndEnterOpensIt) {
  Fail();
  window->ComSelect->setFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), Details());
  QTest::keyClick(Details(), Qt::Key_Return);
  ExpectBoxWithTheExplanationAndCloseIt();
}

TEST_F(DetailsByKeyboard, NoButtonWithoutAnExplanation) {
  Fail();
  // A failure that saved no system error and wrote nothing, then a success:
  // nothing to explain either time.
  device.faults().silent = true;
  EXPECT_EQ(Press().back(), "status: The Interface was Not Detected");
  EXPECT_FALSE(Details()->isEnabled());
  EXPECT_EQ(Details()->text(), "");
  device.faults().silent = false;
  EXPECT_THAT(Press(), ElementsAreArray(kSuccess));
  EXPECT_FALSE(Details()->isEnabled());
  QTest::keyClick(window.get(), Qt::Key_D, Qt::AltModifier);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
}  // namespace tidewren::testing

#endif  // Q_OS_UNIX
