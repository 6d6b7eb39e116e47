// The computer-type change as the user sees it: status texts, pauses, the
// byte written, the delay and port taken from the controls.
#include <algorithm>
#include <QGroupBox>
#include <QPushButton>

#include "app/qt/port_list.h"
#include "app/qt/radio_group.h"
#include "app/qt/track_bar.h"
#include "app/qt/version_pane.h"
#include "window_fixture.h"
#include "link/port.h"

namespace tidewren::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Log = std::vector<std::string>;
using Bytes = std::vector<std::uint8_t>;

// The tests below read controls through this fixture and run a procedure by calling Press(), which
// returns only after the procedure has ended, so the checks after it see the final state.
class WindowTest : public WindowFixture {};

struct Outcome {
  const char* name;
  // Sets up the device and the port list.
  std::function<void(sim::Device&, app::PortNames&)> arrange;
  // The whole log of one press, pauses included. The last entry has to be a status text, because
  // the test cuts its prefix off to compare it with the bar.
  Log expected;
  friend void PrintTo(const Outcome& o, std::ostream* os) { *os << o.name; }
};


// The write went out and its answer failed: 0x24 is read back once.
Log WriteFails(const char* message) {
  // The same eight entries as kSuccess except the last, where the message takes the place of
  // "Finished".
  return {"status: Beginning Procedure", "pause 750", "status: Searching for Interface",
          "status: Comm Opened Successfully!", "status: Setting Computer Type", "pause 1000", "pause 60",
          std::string("status: ") + message};
}

class OutcomeTest : public WindowTest, public ::testing::WithParamInterface<Outcome> {};

TEST_P(OutcomeTest, StatusBarShowsEveryStageInOrder) {
  // The port name source hands out the fixture's own list when asked, so the case changes it
  // before the window exists.
  GetParam().arrange(device, ports);
  Start();
  EXPECT_THAT(Press(), ElementsAreArray(GetParam().expected));
  // The prefix "status: " is 8 characters long, so "status: Checksum Error" leaves "Checksum
  // Error".
  EXPECT_EQ(window->StatusBar1->SimpleText().toStdString(), GetParam().expected.back().substr(8));
  EXPECT_TRUE(errorBoxes.empty());
}

// Cases that fail at the port or the probe stop before "Setting Computer Type" and so have no
// pause of 1000 ms. The name becomes part of the test's name and must be unique, with only letters
// and digits.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, OutcomeTest,
    ::testing::Values(
        Outcome{"Success", [](sim::Device&, app::PortNames&) {}, kSuccess},
        Outcome{"PortCannotBeOpened", [](sim::Device&, app::PortNames& ports) { ports = {"SIM9"}; },
                {"status: Beginning Procedure", "pause 750", "status: Searching for Interface",
                 "status: Unable to Open CommPort", "status: Can't Open Com Port"}},
        Outcome{"InterfaceSilent", [](sim::Device& d, app::PortNames&) { d.faults().silent = true; },
                {"status: Beginning Procedure", "pause 750", "status: Searching for Interface",
                 "status: The Interface was Not Detected", "status: Interface Not Found",
                 "status: The Interface was Not Detected"}},
        Outcome{"WriteReplyWrongCount", [](sim::Device& d, app::PortNames&) { d.faults().wrongWriteCount = true; },
                WriteFails("Data did not match expected values")},
        // Answers: 1 the probe, 2 the write-enable, 3 the write.
        Outcome{"WriteReplyBadChecksum", [](sim::Device& d, app::PortNames&) { d.faults().badChecksumAnswer = 3; },
                WriteFails("Checksum Error")}),
    [](const auto& info) { return std::string(info.param.name); });

struct ModelCase {
  int selection;
  std::uint8_t code;
  // The fifth byte is the code, and the last is the XOR of those before it: 06 ^ 00 ^ 24 ^ 01 ^ 0A
  // = 29.
  Bytes writePacket;
  friend void PrintTo(const ModelCase& c, std::ostream* os) { *os << "selection " << c.selection; }
};

class ModelCodeTest : public WindowTest, public ::testing::WithParamInterface<ModelCase> {};

TEST_P(ModelCodeTest, SelectionDecidesTheByteWrittenAt0x24) {
  // 0x55 is neither of the codes in the cases, so a press that wrote nothing could not pass.
  device.memory().Set(0x24, 0x55);
  Start().CompSelect->SetItemIndex(GetParam().selection);
  ASSERT_EQ(window->CompSelect->ItemIndex(), GetParam().selection);
  Press();
  EXPECT_EQ(device.memory().Model(), GetParam().code);
  // The write enable and the write, then the read of 0x24 that confirms it.
  const auto written = sim.WrittenBytes();
  // The sizes are unsigned: with fewer than three packets the indices below would wrap round.
  ASSERT_GE(written.size(), 4u);
  EXPECT_THAT(written[written.size() - 3], ElementsAre(0x07, 0xA5, 0xA2));
  EXPECT_EQ(written[written.size() - 2], GetParam().writePacket);
  EXPECT_THAT(written.back(), ElementsAre(0x05, 0x00, 0x24, 0x01, 0x20));
}

// No selection (-1) writes the same byte as selection 0.
INSTANTIATE_TEST_SUITE_P(Selections, ModelCodeTest,
                         ::testing::Values(ModelCase{1, 0x0A, {0x06, 0x00, 0x24, 0x01, 0x0A, 0x29}},
                                           ModelCase{0, 0x0D, {0x06, 0x00, 0x24, 0x01, 0x0D, 0x2E}},
                                           ModelCase{-1, 0x0D, {0x06, 0x00, 0x24, 0x01, 0x0D, 0x2E}}));

TEST_F(WindowTest, SelectionIsReadAfterThePauses) {
  Start().CompSelect->SetItemIndex(1);
  // The hook runs on the window's thread, so it may change the widget. The press starts with
  // selection 1, which would write 0x0A; 0x0D shows that the choice is read no earlier than this
  // pause.
  onPause = [this](int ms) {
    if (ms == 1000) window->CompSelect->SetItemIndex(0);
  };
  Press();
  EXPECT_EQ(device.memory().Model(), 0x0D);
}

TEST_F(WindowTest, DelayPassedIsTheTrackBarPosition) {
  Start().ComDelay->SetPosition(9);
  // The search below needs "pause 60" in the copy, since its result is dereferenced unchecked.
  // Three steps more delay, from 6 to 9, lengthen that pause by 15 ms.
  Log expected = kSuccess;
  *std::find(expected.begin(), expected.end(), "pause 60") = "pause 75";  // the late answer's wait at delay 9
  EXPECT_THAT(Press(), ElementsAreArray(expected));
  EXPECT_EQ(link::Port().CommDelay, 9);
}

TEST_F(WindowTest, EmptyPortListPassesTheEmptyName) {
  ports = {};
  Start();
  EXPECT_EQ(window->ComSelect->Text(), "");
  EXPECT_EQ(Press().back(), "status: Can't Open Com Port");
  // An empty list does not stop the press: exactly one open is still attempted.
  EXPECT_THAT(sim.OpenAttempts(), ElementsAre(""));
}

// A device path is bytes, not text: the name the press opens is the listed
// one byte for byte, also where it is not valid UTF-8.
TEST_F(WindowTest, PortNameReachesTheLinkAsListed) {
  // The byte E9 announces a longer UTF-8 sequence, but "_" cannot continue one. Decoding the name
  // as UTF-8 and encoding it again would change it, and the open would miss the port added below.
  const std::string name = "/dev/serial/by-id/usb-Caf\xe9_Cable-if00";
  AddDevicePort(name);
  ports = {name};
  Start();
  EXPECT_THAT(Press(), ElementsAreArray(kSuccess));
  EXPECT_THAT(sim.OpenAttempts(), ElementsAre(name));
}

TEST_F(WindowTest, PortStaysOpenAndSecondPressReopensIt) {
  Start();
  EXPECT_THAT(Press(), ElementsAreArray(kSuccess));
  EXPECT_TRUE(sim.IsOpen(kPort));
  // Drops the first press's calls, so the trace holds only what the second one does.
  sim.ClearTrace();

  EXPECT_THAT(Press(), ElementsAreArray(kSuccess));
  EXPECT_TRUE(sim.IsOpen(kPort));
  std::vector<serial::Op> portCalls;
  for (const auto& e : sim.Trace()) {
    if (e.op == serial::Op::kOpen || e.op == serial::Op::kClose) portCalls.push_back(e.op);
  }
  // The close has to come first, and each call happens once.
  EXPECT_THAT(portCalls, ElementsAre(serial::Op::kClose, serial::Op::kOpen));
}

TEST_F(WindowTest, SameTextTwiceIsRepaintedTwice) {
  Start();
  paints->recording = true;
  // No event loop runs between these calls and the check, so each call must paint before it
  // returns; paints left queued would be missing from the log.
  window->ShowStatus("Finished");
  window->ShowStatus("Finished");
  EXPECT_THAT(log, ElementsAre("status: Finished", "status: Finished"));
}

TEST_F(WindowTest, CaptionAndVersionPanesComeFromTheVersionData) {
  Start();
  EXPECT_EQ(window->windowTitle(), "Tidewren");
  EXPECT_EQ(window->RzVersionInfoStatus1->text(), "V 1.1.3.30");
  EXPECT_EQ(window->RzVersionInfoStatus2->text(), QString::fromUtf8("© 2006 Varnholt"));
  // The bar stays empty until a procedure sets a text.
  EXPECT_EQ(window->StatusBar1->SimpleText(), "");
}

TEST_F(WindowTest, ExitClosesTheWindow) {
  Start();
  QTest::mouseClick(window->B_Exit, Qt::LeftButton);
  // The click is delivered within mouseClick, so no wait is needed. The fixture still owns the
  // closed window, which can therefore be asked.
  EXPECT_FALSE(window->isVisible());
}

}  // namespace
}  // namespace tidewren::testing
