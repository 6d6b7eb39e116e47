// While "Do It" runs, the window keeps running its timers and painting, and
// what would disturb the procedure waits for its end: a second press, the
// window's close. An exception that escapes the procedure still reaches the
// error box.
#include <QCloseEvent>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include "app/qt/radio_group.h"
#include "window_fixture.h"

namespace tidewren::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using Log = std::vector<std::string>;
using Bytes = std::vector<std::uint8_t>;


// Logs the window's hiding, which is what its close does.
class HideLog final : public QObject {
 public:
  HideLog(QWidget* window, Log& log) : QObject(window), log_(log) { window->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Hide) log_.push_back("hidden");
    return false;
  }

 private:
  Log& log_;
};

class ResponsiveTest : public WindowFixture {};

// The first pause of 1000 ms blocks the worker for real until the window's
// thread releases it. Meanwhile a timer of the window's thread fires: it has
// the status bar repainted through the event loop, presses "Do It" and
// "&Exit", and releases the pause once the repaint has come. The log shows
// the timer and the paint inside the pause, and the second procedure and the
// close only after the first procedure has shown "Finished".
TEST_F(ResponsiveTest, TimersAndPaintsRunDuringThePausesWhilePressAndCloseWaitForTheEnd) {
  std::mutex mutex;
  std::condition_variable releaseCondition;
  bool released = false;
  int longPauses = 0;  // worker side only; the procedures run one after the other
  procedures::SetPauseFunction([&](int ms) {
    OnWindowThread([&] { log.push_back("pause " + std::to_string(ms)); });
    if (ms == 1000 && ++longPauses == 1) {
      std::unique_lock lock(mutex);
      const bool inTime = releaseCondition.wait_for(lock, std::chrono::seconds(10), [&] { return released; });
      lock.unlock();
      OnWindowThread([&] { log.push_back(inTime ? "pause released" : "pause timed out"); });
    }
    sim.Pause(ms);
  });
  Start();
  new HideLog(window.get(), log);

  QTimer timer;
  timer.setInterval(5);
  std::size_t timerEntry = 0;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (timerEntry == 0) {
      if (log.empty() || log.back() != "pause 1000") return;  // not yet inside the pause
      log.push_back("timer");
      timerEntry = log.size();
      window->StatusBar1->update();  // painted only by an event loop
      window->B_Execute->click();
      window->B_Exit->click();
    } else if (log.size() > timerEntry) {  // the repaint has come
      timer.stop();
      {
        const std::lock_guard lock(mutex);
        released = true;
      }
      releaseCondition.notify_one();
    }
  });
  timer.start();

  Log expected = kSuccess;
  expected.insert(expected.begin() + 6, {"timer", "status: Setting Computer Type", "pause released"});
  expected.insert(expected.end(), kSuccess.begin(), kSuccess.end());
  expected.push_back("hidden");
  EXPECT_THAT(Press(), ElementsAreArray(expected));
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(ReadSettings().contains("Saved=1")) << "the close saved the settings";
}

// A close request while the procedure runs, however it comes, lets every
// stage run and show its text; the window closes, and saves its settings,
// once the procedure has ended.
struct CloseCase {
  const char* name;
  std::function<void(TMain&)> request;
  friend void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }
};

class CloseDuringProcedureTest : public ResponsiveTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseDuringProcedureTest, WindowClosesOnlyAfterTheProcedure) {
  Start().CompSelect->SetItemIndex(app::kVyperIndex);
  device.memory().Set(app::kModelAddress, app::kModelGekko);
  new HideLog(window.get(), log);
  bool visibleInLastPause = false;
  QByteArray settingsInLastPause;
  onPause = [&](int ms) {  // on the window's thread
    if (ms == 750) GetParam().request(*window);
    if (ms == 1000) {  // a posted close has been delivered by now, before the link's texts
      visibleInLastPause = window->isVisible();
      settingsInLastPause = ReadSettings();
    }
  };
  Log expected = kSuccess;
  expected.push_back("hidden");
  EXPECT_THAT(Press(), ElementsAreArray(expected));
  EXPECT_TRUE(visibleInLastPause);
  EXPECT_FALSE(settingsInLastPause.contains("Saved")) << "nothing saved while the procedure ran";
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(ReadSettings().contains("Saved=1")) << ReadSettings().toStdString();
  EXPECT_EQ(device.memory().Model(), app::kModelVyper) << "the write was not cut short";
}

INSTANTIATE_TEST_SUITE_P(
    Requests, CloseDuringProcedureTest,
    ::testing::Values(
        // What the window system delivers when the window manager closes the window.
        CloseCase{"WindowManager",
                  [](TMain& w) { QCoreApplication::postEvent(w.windowHandle(), new QCloseEvent); }},
        CloseCase{"ExitButton", [](TMain& w) { w.B_Exit->click(); }},
        CloseCase{"CloseCommand", [](TMain& w) { w.close(); }},
        CloseCase{"TwoRequests",
                  [](TMain& w) {
                    w.close();
                    QCoreApplication::postEvent(w.windowHandle(), new QCloseEvent);
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

// An exception that escapes the procedure, raised on the worker or on the
// window's thread while it shows a text of the link, ends the procedure
// before its next step and leaves the press's handler, so that the
// application shows it in the error box as one from any other handler.
struct FailureCase {
  const char* name;
  std::function<void(TMain&)> arrange;
  Log shown;
  bool probed;  // the probe went out before the failure
  friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

class EscapedExceptionTest : public ResponsiveTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(EscapedExceptionTest, EndsTheProcedureAndReachesTheErrorBox) {
  GetParam().arrange(Start());
  // The press's handler, called from an event, as the button calls it; not
  // through a mouse click, whose handling in the toolkit leaks what an
  // exception leaves behind.
  log.clear();
  paints->recording = true;
  QMetaObject::invokeMethod(
      window.get(), [this] { window->B_ExecuteClick(window->B_Execute); }, Qt::QueuedConnection);
  EXPECT_TRUE(QTest::qWaitFor([this] { return !errorBoxes.empty(); }, 10000));
  paints->recording = false;
  EXPECT_THAT(log, ElementsAreArray(GetParam().shown));
  ASSERT_EQ(errorBoxes.size(), 1u);
  EXPECT_EQ(errorBoxes[0].title, "Tidewren");
  EXPECT_EQ(errorBoxes[0].message, "the test's failure");
  const Bytes probe = {0x05, 0x00, 0x24, 0x01, 0x20};
  if (GetParam().probed) {
    EXPECT_THAT(sim.WrittenBytes(), ElementsAre(probe)) << "nothing after the probe: no write-enable, no write";
  } else {
    EXPECT_THAT(sim.WrittenBytes(), IsEmpty());
  }
  // The window is whole: the next press runs as ever.
  errorBoxes.clear();
  procedures::SetPauseFunction([this](int ms) { sim.Pause(ms); });
  QObject::disconnect(window->StatusBar1, &QStatusBar::messageChanged, nullptr, nullptr);
  EXPECT_EQ(Press().back(), "status: Finished");
  EXPECT_TRUE(errorBoxes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Sides, EscapedExceptionTest,
    ::testing::Values(
        FailureCase{"OnTheWorker",
                    [](TMain&) {
                      procedures::SetPauseFunction([](int) { throw std::runtime_error("the test's failure"); });
                    },
                    {"status: Beginning Procedure"}, false},
        FailureCase{"OnTheWindowThreadInsideTheLink",
                    [](TMain& w) {
                      QObject::connect(w.StatusBar1, &QStatusBar::messageChanged, [](const QString& text) {
                        if (text == "Comm Opened Successfully!") throw std::runtime_error("the test's failure");
                      });
                    },
                    {"status: Beginning Procedure", "pause 750", "status: Searching for Interface"}, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tidewren::testing
