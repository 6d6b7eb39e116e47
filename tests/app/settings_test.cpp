// Saved settings: what a start restores, what a close saves, and what an
// unreadable or unwritable value does.
#include <QFileInfo>

#include "app/qt/form_state.h"
#include "app/qt/port_list.h"
#include "app/qt/radio_group.h"
#include "app/qt/settings_store.h"
#include "app/qt/track_bar.h"
#include "window_fixture.h"

namespace tidewren::testing {
namespace {

using ::testing::ElementsAre;

// Checks the round trip between the settings file and the window's controls. A test first sets the
// port list and the stored text, because the start reads both; then it starts the window and
// compares the controls with the expected values, or closes the window and reads the file back.
// The fixture adds a snapshot of the three controls and a recorder of the store's writes.
// Table-driven tests cover restored, unreadable and oversized values, and the last test covers a
// store that cannot be written.
class SettingsTest : public WindowFixture {
 protected:
  // The defaulted equality lets one EXPECT_EQ compare all three controls, and PrintTo makes a
  // mismatch show the values of both sides.
  struct Controls {
    int delay;
    int direction;
    std::string port;
    friend bool operator==(const Controls&, const Controls&) = default;
    friend void PrintTo(const Controls& c, std::ostream* os) {
      *os << "{delay " << c.delay << ", direction " << c.direction << ", port \"" << c.port << "\"}";
    }
  };
  // Reads the live widgets, not the store, so the window must exist when this is called.
  Controls Shown() const {
    return {window->ComDelay->Position(), window->CompSelect->ItemIndex(), window->ComSelect->Text()};
  }
  // Records every value the store writes, as "section/name=value (type)".
  std::vector<std::string>& RecordWrites() {
    // The observer belongs to the current window's store, so call this after the window is
    // created, and again for a window that replaces it.
    window->Reg->SetWriteObserver([this](const std::string& section, const std::string& name,
                                         const app::StoredValue& value) {
      // The kind decides which field of the value is meaningful. The three control values have an
      // empty section, so a delay of 4 is recorded as "/Delay=4 (number)", with a leading slash.
      const bool number = value.kind == app::StoredValue::Kind::kNumber;
      writes.push_back(section + "/" + name + "=" + (number ? std::to_string(value.number) : value.text) +
                       (number ? " (number)" : " (text)"));
    });
    return writes;
  }
  // Entries accumulate in write order and are not cleared between steps, so an empty list means
  // nothing has been written since recording began.
  std::vector<std::string> writes;
};

TEST_F(SettingsTest, FirstStartCreatesTheEmptyStoreAndShowsTheDefaults) {
  ports = {"COM3", "COM1", "/dev/ttyS0"};
  ASSERT_FALSE(QFileInfo::exists(SettingsFile()));
  // Creation is a separate step here, so that the file's existence can be checked before the
  // window is shown.
  Create();
  EXPECT_TRUE(QFileInfo::exists(SettingsFile())) << "created at start-up, before any value is written";
  Start();
  // COM1 is selected although it is second in the list given above.
  EXPECT_EQ(Shown(), (Controls{6, 1, "COM1"}));
  EXPECT_EQ(window->geometry(), QRect(605, 321, 298, 223));
  // The file exists but has no content: showing the defaults does not store them.
  EXPECT_EQ(ReadSettings(), "");
  EXPECT_TRUE(errorBoxes.empty());
}

TEST_F(SettingsTest, WithoutCom1TheFirstListedPortStaysSelected) {
  // COM3 is given first, yet "/dev/ttyS0" is expected: the order that counts is the one shown,
  // where '/' sorts before 'C'.
  ports = {"COM3", "/dev/ttyS0"};
  Start();
  EXPECT_EQ(window->ComSelect->Text(), "/dev/ttyS0");
}

// The numbers and the port are what the controls show after the start; a direction of -1 means
// that nothing is selected.
struct RestoreCase {
  const char* name;
  const char* stored;
  app::PortNames ports;
  int delay;
  int direction;
  const char* port;
  friend void PrintTo(const RestoreCase& c, std::ostream* os) { *os << c.name; }
};

class RestoreTest : public SettingsTest, public ::testing::WithParamInterface<RestoreCase> {};

TEST_P(RestoreTest, ControlsApplyTheirOwnRules) {
  ports = GetParam().ports;
  WriteSettings(GetParam().stored);
  Start();
  EXPECT_EQ(Shown(), (Controls{GetParam().delay, GetParam().direction, GetParam().port}));
  // An out-of-range value is not an error: the control adjusts it silently.
  EXPECT_TRUE(errorBoxes.empty());
}

const app::PortNames kTwoPorts = {"COM1", "COM3"};

// Keys left out of the stored text keep their defaults: delay 6, direction 1 and the initially
// selected port. That is why "Delay=99" alone expects 12, 1 and COM1.
INSTANTIATE_TEST_SUITE_P(
    Values, RestoreTest,
    ::testing::Values(
        RestoreCase{"AsStored", "[General]\nDelay=9\nDirection=0\nPort=COM3\n", kTwoPorts, 9, 0, "COM3"},
        RestoreCase{"DelayZeroIsOne", "[General]\nDelay=0\n", kTwoPorts, 1, 1, "COM1"},
        RestoreCase{"Delay99IsTwelve", "[General]\nDelay=99\n", kTwoPorts, 12, 1, "COM1"},
        RestoreCase{"Direction5IsVyper", "[General]\nDirection=5\n", kTwoPorts, 6, 1, "COM1"},
        RestoreCase{"DirectionMinus3IsNothing", "[General]\nDirection=-3\n", kTwoPorts, 6, -1, "COM1"},
        RestoreCase{"PortInOtherCase", "[General]\nPort=com3\n", kTwoPorts, 6, 1, "COM3"},
        RestoreCase{"UnknownPortKeepsFirst", "[General]\nPort=COM9\n", {"COM3", "COM4"}, 6, 1, "COM3"},
        RestoreCase{"EmptyListStaysEmpty", "[General]\nPort=COM1\n", {}, 6, 1, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsTest, NothingSelectedIsSavedBackAsMinusOne) {
  WriteSettings("[General]\nDirection=-3\n");
  Start();
  // The close writes what the control holds, so the -3 that became -1 on restoring replaces the
  // stored -3.
  ASSERT_TRUE(Close());
  EXPECT_TRUE(ReadSettings().contains("Direction=-1\n")) << ReadSettings().toStdString();
}

TEST_F(SettingsTest, EmptyPortListSavesTheEmptyText) {
  ports = {};
  Start();
  ASSERT_TRUE(Close());
  // The key is still written when there is no port, with nothing after the equals sign.
  EXPECT_TRUE(ReadSettings().contains("Port=\n")) << ReadSettings().toStdString();
}

struct UnreadableCase {
  const char* name;
  const char* stored;
  int delay;
  int direction;
  const char* port;
  const char* messagePart;
  friend void PrintTo(const UnreadableCase& c, std::ostream* os) { *os << c.name; }
};

class UnreadableTest : public SettingsTest, public ::testing::WithParamInterface<UnreadableCase> {};

// Port list {COM1, COM3}; every case also stores Delay 9, Direction 0 and
// Port COM3 where it does not spoil them, to show which reads were skipped.
TEST_P(UnreadableTest, OneErrorBoxAndTheReadsAfterItSkipped) {
  ports = kTwoPorts;
  WriteSettings(GetParam().stored);
  Start();
  // Exactly one box: the first failed read ends its step, so later values in that step cannot add
  // boxes of their own.
  ASSERT_EQ(errorBoxes.size(), 1u);
  EXPECT_EQ(errorBoxes[0].title, "Tidewren");
  EXPECT_THAT(errorBoxes[0].message.toStdString(), ::testing::HasSubstr(GetParam().messagePart));
  EXPECT_EQ(Shown(), (Controls{GetParam().delay, GetParam().direction, GetParam().port}));
  EXPECT_TRUE(window->isVisible());
}

// The reads go Delay, Direction, Port. A bad Delay therefore leaves all three defaults (6, 1,
// COM1), while a bad Port comes after 9 and 0 were applied. 4294967302 is 2^32 + 6, which cut to
// 32 bits would be 6, the default delay; the error box and the unrestored direction tell the two
// apart. QSettings reads an unquoted comma as a list and "@ByteArray(...)" as binary data, so
// neither is plain text.
INSTANTIATE_TEST_SUITE_P(
    Values, UnreadableTest,
    ::testing::Values(
        UnreadableCase{"DelayNotANumber", "[General]\nDelay=abc\nDirection=0\nPort=COM3\n", 6, 1, "COM1", "\"Delay\""},
        UnreadableCase{"DelayBeyond32Bits", "[General]\nDelay=4294967302\nDirection=0\nPort=COM3\n", 6, 1, "COM1",
                       "\"Delay\""},
        UnreadableCase{"PortAList", "[General]\nDelay=9\nDirection=0\nPort=COM3, COM1\n", 9, 0, "COM1", "\"Port\""},
        UnreadableCase{"PortABinaryValue", "[General]\nDelay=9\nDirection=0\nPort=@ByteArray(COM3)\n", 9, 0, "COM1",
                       "\"Port\""},
        // The place is read before the three values, in the same step.
        UnreadableCase{"LeftNotANumber", "[General]\nDelay=9\nDirection=0\nPort=COM3\n[FormState]\nLeft=x\n", 6, 1,
                       "COM1", "\"Left\""},
        // "Saved" is read at creation, a step of its own: the show step still restores everything.
        UnreadableCase{"SavedNotANumber", "[General]\nDelay=9\nDirection=0\nPort=COM3\n[FormState]\nSaved=yes\n", 9,
                       0, "COM3", "\"Saved\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsTest, ValuesAreSavedOnlyOnCloseInTheOrderOfTheTable) {
  ports = kTwoPorts;
  Start();
  // Recording starts after the start-up, so the list holds only what "Do It" and the close write.
  RecordWrites();
  window->ComDelay->SetPosition(4);
  window->CompSelect->SetItemIndex(0);
  window->ComSelect->SetText("COM3");
  window->setGeometry(40, 50, 298, 223);  // the place is the client area's
  Press();
  EXPECT_TRUE(writes.empty()) << "\"Do It\" saves nothing";
  EXPECT_EQ(ReadSettings(), "");

  ASSERT_TRUE(Close());
  // ElementsAre checks the order as well as the content. The types matter too: Maximized and Saved
  // are stored as text, the place, the size, the delay and the direction as numbers.
  EXPECT_THAT(writes, ElementsAre("FormState/Maximized=0 (text)", "FormState/Left=40 (number)",
                                  "FormState/Top=50 (number)", "FormState/Width=298 (number)", "FormState/Height=223 (number)",
                                  "FormState/Saved=1 (text)", "/Delay=4 (number)", "/Direction=0 (number)",
                                  "/Port=COM3 (text)"));
}

TEST_F(SettingsTest, ARestartRestoresWhatTheCloseSaved) {
  ports = kTwoPorts;
  Start();
  window->ComDelay->SetPosition(11);
  window->CompSelect->SetItemIndex(0);
  window->ComSelect->SetText("COM3");
  // move() places the frame, while the store keeps the client area's corner. With a 2-pixel frame,
  // (70, 80) is stored as (72, 82), and the restart must allow for the frame again, or the window
  // would drift at every restart.
  window->move(70, 80);
  ASSERT_TRUE(Close());
  // The first window is destroyed, so the second can get these values only from the file.
  window.reset();

  Start();
  EXPECT_EQ(Shown(), (Controls{11, 0, "COM3"}));
  EXPECT_EQ(window->pos(), QPoint(70, 80)) << "where the user moved the frame to";
  EXPECT_EQ(window->size(), QSize(298, 223));
  EXPECT_TRUE(errorBoxes.empty());
}

// The frame is fixed: the window opens at the saved place with its designed
// size whatever size was saved, and the close saves that size again.
struct SavedSizeCase {
  // There are no expected values here, because every saved size must give the same result.
  const char* name;
  int width;
  int height;
  friend void PrintTo(const SavedSizeCase& c, std::ostream* os) { *os << c.width << "x" << c.height; }
};

class SavedSizeTest : public SettingsTest, public ::testing::WithParamInterface<SavedSizeCase> {};

TEST_P(SavedSizeTest, WindowKeepsItsDesignedSizeAtTheSavedPlace) {
  WriteSettings(QStringLiteral("[FormState]\nLeft=40\nTop=50\nWidth=%1\nHeight=%2\nSaved=1\n")
                    .arg(GetParam().width)
                    .arg(GetParam().height)
                    .toLatin1());
  Start();
  const QRect shown = window->geometry();
  EXPECT_EQ(shown, QRect(40, 50, 298, 223))
      << "shown at " << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height();
  ASSERT_TRUE(Close());
  // The line breaks on both sides match the whole line, so "Width=2980" would not pass. For the
  // sizes other than the designed one, this also shows that the close replaced the stored number.
  EXPECT_THAT(ReadSettings().toStdString(),
              ::testing::AllOf(::testing::HasSubstr("\nWidth=298\n"), ::testing::HasSubstr("\nHeight=223\n")));
  EXPECT_TRUE(errorBoxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Sizes, SavedSizeTest,
                         ::testing::Values(SavedSizeCase{"Nothing", 0, 0}, SavedSizeCase{"Enormous", 30000, 20000},
                                           SavedSizeCase{"Negative", -298, -223},
                                           SavedSizeCase{"TheDesignedOne", 298, 223}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsTest, MaximizedIsRestored) {
  // No place or size is stored, so the maximized state has to be restored without them.
  WriteSettings("[FormState]\nMaximized=1\nSaved=1\n");
  Start();
  EXPECT_TRUE(window->isMaximized());
}

TEST_F(SettingsTest, AFailedWriteKeepsTheWindowOpenOnceAndTheNextCloseLetsItGo) {
  Start();
  RecordWrites();
  // The store's directory turns into a plain file: nothing can be written there now.
  RemoveSettings();
  // A plain file at the directory's path makes creating anything below it fail. The directory has
  // to be removed first, since a directory cannot be opened for writing as a file.
  QFile blocker(SettingsDirectory());
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();

  EXPECT_FALSE(Close());
  EXPECT_TRUE(window->isVisible());
  ASSERT_EQ(errorBoxes.size(), 1u);
  EXPECT_EQ(errorBoxes[0].title, "Tidewren");
  // Maximized is the first value a close writes, so it is the one the message names.
  EXPECT_THAT(errorBoxes[0].message.toStdString(), ::testing::HasSubstr("\"Maximized\""));
  EXPECT_THAT(errorBoxes[0].message.toStdString(), ::testing::HasSubstr("Close the window again"));
  EXPECT_TRUE(writes.empty()) << "the writes after the failed one are skipped";

  // The second close lets the window go without trying again: a store that
  // stays unwritable must not keep the window open for good.
  EXPECT_TRUE(Close());
  EXPECT_FALSE(window->isVisible());
  // The count includes the box from the first close, so one means that the second close raised
  // none.
  EXPECT_EQ(errorBoxes.size(), 1u);
  EXPECT_TRUE(writes.empty());
}

}  // namespace
}  // namespace tidewren::testing
