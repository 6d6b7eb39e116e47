// The application object: its title, the error box for an exception that
// escapes an event handler, and the message loop's end: by the window's
// close or by a signal, with the port handed back as it was found.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <QEvent>
#include <QTimer>
#include <stdexcept>

#include "app/qt/application.h"
#include "app/qt/error_box.h"
#include "window_fixture.h"

namespace tidewren::testing {
namespace {

// Throws for QEvent::User alone; other events get QObject's normal handling.
class Throwing final : public QObject {
 public:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::User) throw std::runtime_error("port list: no such device");
    return QObject::event(e);
  }
};

TEST(Application, EscapedExceptionIsShownUnderTheApplicationTitle) {
  std::vector<std::pair<QString, QString>> shown;
  app::SetErrorBoxFunction([&](const QString& title, const QString& message) { shown.emplace_back(title, message); });
  Throwing target;
  QEvent event(QEvent::User);
  // sendEvent delivers before it returns, so the box function has already run when it is reset
  // below. The reset matters because the lambda refers to the local vector.
  QCoreApplication::sendEvent(&target, &event);
  app::SetErrorBoxFunction({});
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].first, "Tidewren");
  EXPECT_EQ(shown[0].second, "port list: no such device");
}

TEST(Application, ExceptionOfAnotherKindShowsTheEmptyMessage) {
  std::vector<QString> shown;
  app::SetErrorBoxFunction([&](const QString&, const QString& message) { shown.push_back(message); });
  // An int is no std::exception and has no what() text, yet the box must still appear once.
  app::ShowExceptionBox(std::make_exception_ptr(42));
  app::SetErrorBoxFunction({});
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "");
}

struct LoopEnd {
  const char* name;
  int signal;  // 0: "&Exit" is clicked instead
  // GoogleTest finds this by argument lookup and prints the name for a failing parameter.
  friend void PrintTo(const LoopEnd& e, std::ostream* os) { *os << e.name; }
};

class LoopEndTest : public WindowFixture, public ::testing::WithParamInterface<LoopEnd> {
 protected:
  static sighandler_t Disposition(int signal) {
    // With a null new action, sigaction only reports the current handler and changes nothing.
    struct sigaction now {};
    ::sigaction(signal, nullptr, &now);
    return now.sa_handler;
  }
};

TEST_P(LoopEndTest, PortGetsItsSettingsBackWhenTheLoopEnds) {
  const int signal = GetParam().signal;
  Start();
  ASSERT_EQ(Press().back(), "status: Finished");
  ASSERT_TRUE(sim.IsOpen(kPort));
  // Without this difference the comparison with the defaults at the end would prove nothing.
  ASSERT_NE(sim.SettingsOf(kPort), serial::SimulatedBackend::DefaultSettings()) << "the link set the line up";

  // A zero timer fires only once exec runs the loop. Raised before that, the signal would meet the
  // default action and kill the test process.
  QTimer::singleShot(0, window.get(), [this, signal] {
    if (signal != 0) {
      ::raise(signal);
    } else {
      window->B_Exit->click();
    }
  });
  QTimer guard;  // a loop that does not end fails the test instead of hanging it
  guard.setSingleShot(true);
  // Exit code 99 makes the check for 0 below fail after five seconds.
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
  guard.start(5000);
  EXPECT_EQ(app::Application::exec(), 0);

  if (signal != 0) {
    EXPECT_TRUE(window->isVisible()) << "a signal closes no window";
    EXPECT_EQ(ReadSettings(), "") << "so nothing is saved";
    EXPECT_EQ(Disposition(signal), SIG_DFL) << "the handler is in force only while the loop runs";
  } else {
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(ReadSettings().contains("Saved=1")) << ReadSettings().toStdString();
  }
  // The program then ends, and the window with it: the port goes back as it was.
  window.reset();
  EXPECT_FALSE(sim.IsOpen(kPort));
  EXPECT_EQ(sim.SettingsOf(kPort), serial::SimulatedBackend::DefaultSettings());
  EXPECT_EQ(sim.TimeoutsOf(kPort), serial::Timeouts{});
}

// The last argument turns each name into the test's suffix, as in
// Ends/LoopEndTest.PortGetsItsSettingsBackWhenTheLoopEnds/Sigterm.
INSTANTIATE_TEST_SUITE_P(Ends, LoopEndTest,
                         ::testing::Values(LoopEnd{"Exit", 0}, LoopEnd{"Sigterm", SIGTERM}, LoopEnd{"Sigint", SIGINT},
                                           LoopEnd{"Sighup", SIGHUP}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowFixture, ASignalDuringDoItEndsTheLoopOnlyAfterTheProcedure) {
  Start();
  // The signal is raised from inside the 750 ms pause, while Press is still on the stack. The loop
  // can return from exec only after Press has returned and filled the list.
  onPause = [](int ms) {
    if (ms == 750) ::raise(SIGTERM);
  };
  std::vector<std::string> shown;
  QTimer::singleShot(0, window.get(), [&] { shown = Press(); });
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
  guard.start(5000);
  EXPECT_EQ(app::Application::exec(), 0);
  // Calling back() on an empty vector is undefined, so an empty list stops the test here.
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back(), "status: Finished") << "the procedure ran to its end";
  window.reset();
  EXPECT_FALSE(sim.IsOpen(kPort));
}

TEST(Application, ASignalIgnoredAtStartStaysIgnored) {
  // Keeps the previous disposition so that the last line can put it back.
  const sighandler_t before = ::signal(SIGHUP, SIG_IGN);
  QTimer::singleShot(0, [] {
    ::raise(SIGHUP);  // ignored: the loop goes on
    // The 50 ms leave the loop time to end with another code if the signal were taken; 7 shows it
    // ran on to this exit.
    QTimer::singleShot(50, [] { QCoreApplication::exit(7); });
  });
  EXPECT_EQ(app::Application::exec(), 7);
  // Restores the old disposition and, through the value returned, checks that exec left SIG_IGN in
  // place.
  EXPECT_EQ(::signal(SIGHUP, before), SIG_IGN);
}

}  // namespace
}  // namespace tidewren::testing
