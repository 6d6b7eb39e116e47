// The window is kept wholly on a screen: the designed or saved place when the
// whole window fits there, else the nearest place that does. First the rule
// itself, then the window on the three screens of the offscreen platform
// (main.cpp): a 1920x1080 monitor at (0,0), an 800x600 one at (1920,0), and a
// 1920x1080 one at scale 2 (960x540) at (0,1080).
#include <QGuiApplication>
#include <QScreen>

#include "app/core/screen_fit.h"
#include "window_fixture.h"

namespace tidewren::testing {
namespace {

using app::FitOnScreens;
using app::ScreenRect;

// The designed window with its frame: client 298x223 at (605,321), a title bar of 24.
constexpr ScreenRect kDesigned{603, 297, 302, 249};
constexpr ScreenRect kSmall{0, 0, 800, 600};
constexpr ScreenRect kScaled{0, 0, 960, 540};  // 1920x1080 at scale 2
constexpr ScreenRect kWide{0, 0, 1920, 1080};

struct FitCase {
  const char* name;
  ScreenRect window;
  std::vector<ScreenRect> screens;
  ScreenRect expected;
  friend void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }
};

class FitTable : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitTable, KeepsWhatFitsAndOtherwiseMovesTheLeast) {
  const ScreenRect fitted = FitOnScreens(GetParam().window, GetParam().screens);
  const ScreenRect& e = GetParam().expected;
  EXPECT_EQ(fitted, e) << "got (" << fitted.left << "," << fitted.top << " " << fitted.width << "x"
                       << fitted.height << "), expected (" << e.left << "," << e.top << ")";
}

INSTANTIATE_TEST_SUITE_P(
    Screens, FitTable,
    ::testing::Values(
        FitCase{"DesignedPlaceFitsAWideScreen", kDesigned, {kWide}, kDesigned},
        // The buttons were off the right edge of an 800x600 screen.
        FitCase{"DesignedPlaceOnSmallScreenMovesLeft", kDesigned, {kSmall}, {498, 297, 302, 249}},
        // The status bar was below the bottom at scale 2.
        FitCase{"DesignedPlaceAtScaleTwoMovesUp", kDesigned, {kScaled}, {603, 291, 302, 249}},
        FitCase{"SavedOnAGoneMonitorComesToTheNearestCorner",
                {2500, 1400, 302, 249}, {kWide}, {1618, 831, 302, 249}},
        FitCase{"OffTheLeftAndTopEdges", {-120, -30, 302, 249}, {kWide}, {0, 0, 302, 249}},
        // Two monitors side by side: a window across the seam goes to the one it moves less onto.
        FitCase{"AcrossTheSeamGoesToTheNearerSide",
                {1850, 100, 302, 249}, {kWide, {1920, 0, 800, 600}}, {1920, 100, 302, 249}},
        FitCase{"WhollyOnTheSecondMonitorStays",
                {2000, 300, 302, 249}, {kWide, {1920, 0, 800, 600}}, {2000, 300, 302, 249}},
        // A screen with a panel: the available area starts below it.
        FitCase{"BelowAPanel", {100, 0, 302, 249}, {{0, 32, 1920, 1048}}, {100, 32, 302, 249}},
        FitCase{"LargerThanTheScreenKeepsTheTitleBarOnIt",
                {50, 50, 900, 700}, {kSmall}, {0, 0, 900, 700}},
        FitCase{"NoScreensLeavesItWhereItIs", {5000, 5000, 302, 249}, {}, {5000, 5000, 302, 249}}),
    [](const auto& info) { return std::string(info.param.name); });

QRect ScreenArea(const char* name) {
  for (const QScreen* screen : QGuiApplication::screens()) {
    if (screen->name() == QLatin1String(name)) return screen->availableGeometry();
  }
  return {};
}

struct PlaceCase {
  const char* name;
  const char* stored;  // the FormState section; "" for a first start
  const char* screen;  // where the whole window must be
  QPoint expected;     // the client area's top left
  friend void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }
};

class WindowPlaceTest : public WindowFixture, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(WindowPlaceTest, TheWholeWindowIsOnAScreen) {
  if (ScreenArea("wide").isEmpty()) GTEST_SKIP() << "needs the offscreen platform's three screens (main.cpp)";
  WriteSettings(GetParam().stored);
  Start();
  const QRect frame = window->frameGeometry();
  EXPECT_TRUE(ScreenArea(GetParam().screen).contains(frame))
      << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
  EXPECT_EQ(window->geometry().topLeft(), GetParam().expected);
  EXPECT_EQ(window->size(), QSize(298, 223));
  EXPECT_TRUE(errorBoxes.empty());
}

// The offscreen platform's frame: 2 pixels on every side.
INSTANTIATE_TEST_SUITE_P(
    Places, WindowPlaceTest,
    ::testing::Values(
        PlaceCase{"FirstStartAtTheDesignedPlace", "", "wide", {605, 321}},
        PlaceCase{"SavedPlaceOnTheSmallMonitorIsKept",
                  "[FormState]\nLeft=2000\nTop=100\nWidth=298\nHeight=223\nSaved=1\n", "small", {2000, 100}},
        PlaceCase{"PartlyOffTheSmallMonitorMovesLeft",
                  "[FormState]\nLeft=2600\nTop=100\nWidth=298\nHeight=223\nSaved=1\n", "small", {2420, 100}},
        PlaceCase{"BelowTheScaledMonitorMovesUp",
                  "[FormState]\nLeft=300\nTop=1500\nWidth=298\nHeight=223\nSaved=1\n", "scaled", {300, 1395}},
        PlaceCase{"FromAGoneMonitorToTheNearestCorner",
                  "[FormState]\nLeft=3500\nTop=900\nWidth=298\nHeight=223\nSaved=1\n", "small", {2420, 375}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tidewren::testing
