// The window on a real X server (Xvfb), driven by another X client that
// plays the user and the window manager: while "Do It" runs, the window
// answers the window manager's ping, and the clicks and the window manager's
// close that come from the server meanwhile are handled only after the
// procedure.
#include <xcb/xcb.h>

#include <poll.h>

#include <QGuiApplication>
#include <QPoint>
#include <QWidget>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "window_fixture.h"

namespace tidewren::testing {
namespace {

using ::testing::ElementsAreArray;
using Log = std::vector<std::string>;


// A second client of the X server, the window's user and window manager.
class XClient {
 public:
  XClient() : connection_(xcb_connect(nullptr, nullptr)) {
    if (xcb_connection_has_error(connection_) != 0) return;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    protocols_ = Atom("WM_PROTOCOLS");
    ping_ = Atom("_NET_WM_PING");
    deleteWindow_ = Atom("WM_DELETE_WINDOW");
    // The window answers a ping to the root window, for the window manager.
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection_);
  }
  ~XClient() { xcb_disconnect(connection_); }
  XClient(const XClient&) = delete;
  XClient& operator=(const XClient&) = delete;

  bool Connected() const {
    return xcb_connection_has_error(connection_) == 0 && ping_ != XCB_ATOM_NONE && deleteWindow_ != XCB_ATOM_NONE;
  }

  // A click of the left button at the point of the window, as the server
  // reports one; seconds after the one before, so never half of a double click.
  void Click(xcb_window_t window, QPoint at) {
    clickTime_ += 10000;
    for (const std::uint8_t type : {XCB_BUTTON_PRESS, XCB_BUTTON_RELEASE}) {
      xcb_button_press_event_t event{};
      event.response_type = type;
      event.time = clickTime_;
      event.detail = 1;
      event.root = root_;
      event.event = window;
      event.event_x = static_cast<std::int16_t>(at.x());
      event.event_y = static_cast<std::int16_t>(at.y());
      event.state = type == XCB_BUTTON_RELEASE ? XCB_BUTTON_MASK_1 : 0;
      event.same_screen = 1;
      xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    }
    xcb_flush(connection_);
  }

  // The window manager's close, as its close button sends it.
  void Close(xcb_window_t window) { SendProtocol(window, deleteWindow_, ++stamp_); }

  // The window manager's ping; true when the window answered it in time.
  bool Ping(xcb_window_t window, std::chrono::milliseconds limit) {
    const std::uint32_t stamp = ++stamp_;
    SendProtocol(window, ping_, stamp);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
      while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        const bool answer = IsPingAnswer(event, stamp);
        std::free(event);
        if (answer) return true;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                              std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
      if (::poll(&fd, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) return false;
    }
  }

 private:
  xcb_atom_t Atom(const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
  }

  void SendProtocol(xcb_window_t window, xcb_atom_t protocol, std::uint32_t stamp) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = protocols_;
    event.data.data32[0] = protocol;
    event.data.data32[1] = stamp;
    event.data.data32[2] = window;
    xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    xcb_flush(connection_);
  }

  bool IsPingAnswer(const xcb_generic_event_t* event, std::uint32_t stamp) const {
    if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE) return false;
    const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
    return message->window == root_ && message->type == protocols_ && message->data.data32[0] == ping_ &&
           message->data.data32[1] == stamp;
  }

  xcb_connection_t* connection_;
  xcb_window_t root_ = XCB_WINDOW_NONE;
  xcb_atom_t protocols_ = XCB_ATOM_NONE;
  xcb_atom_t ping_ = XCB_ATOM_NONE;
  xcb_atom_t deleteWindow_ = XCB_ATOM_NONE;
  std::uint32_t stamp_ = 0;
  xcb_timestamp_t clickTime_ = 0;
};

// Logs the window's hiding, which is what its close does, and each press of
// the mouse that reaches one of its buttons.
class WindowLog final : public QObject {
 public:
  WindowLog(TMain& window, Log& log) : QObject(&window), window_(window), log_(log) {
    for (QObject* watched : {static_cast<QObject*>(&window), static_cast<QObject*>(window.B_Execute),
                             static_cast<QObject*>(window.B_Exit)}) {
      watched->installEventFilter(this);
    }
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &window_ && event->type() == QEvent::Hide) log_.push_back("hidden");
    if (event->type() == QEvent::MouseButtonPress) {
      log_.push_back(watched == window_.B_Execute ? "mouse on Do It" : "mouse on Exit");
    }
    return false;
  }

 private:
  TMain& window_;
  Log& log_;
};

// The server may expose the window again at any time, which paints the
// status bar once more with the same text: one entry for a run of them.
Log WithoutRepeats(Log log) {
  log.erase(std::unique(log.begin(), log.end()), log.end());
  return log;
}

class X11InputTest : public WindowFixture {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X server";
    WindowFixture::SetUp();
  }
};

// Inside the first pause of 1000 ms, on the worker, the other client clicks
// "Do It" and "&Exit" and then pings the window. The window answers the ping
// while the worker still waits in that pause, so its thread has read the
// clicks from the server by then, but handled neither: they reach the
// buttons after "Finished", the second procedure runs, and then the window
// closes.
TEST_F(X11InputTest, PingAnsweredDuringTheProcedureWhileClicksWaitForItsEnd) {
  XClient user;
  ASSERT_TRUE(user.Connected());
  Start();
  new WindowLog(*window, log);
  const auto xWindow = static_cast<xcb_window_t>(window->winId());
  const auto centre = [this](QWidget* control) { return control->mapTo(window.get(), control->rect().center()); };
  const QPoint doIt = centre(window->B_Execute);
  const QPoint exit = centre(window->B_Exit);

  int longPauses = 0;  // worker side only; the procedures run one after the other
  procedures::SetPauseFunction([&](int ms) {
    OnWindowThread([&] { log.push_back("pause " + std::to_string(ms)); });
    if (ms == 1000 && ++longPauses == 1) {
      user.Click(xWindow, doIt);
      user.Click(xWindow, exit);
      const bool answered = user.Ping(xWindow, std::chrono::seconds(10));
      OnWindowThread([&] { log.push_back(answered ? "ping answered" : "ping unanswered"); });
    }
    sim.Pause(ms);
  });

  EXPECT_THAT(WithoutRepeats(Press()),
              ElementsAreArray({"mouse on Do It", "status: Beginning Procedure", "pause 750", "status: Searching for Interface",
                                "status: Comm Opened Successfully!", "status: Setting Computer Type", "pause 1000",
                                "ping answered", "pause 60", "status: Finished"}));

  // What the server sent meanwhile comes now: the press runs the procedure
  // again, and the window closes after that.
  log.clear();
  paints->recording = true;
  EXPECT_TRUE(QTest::qWaitFor([this] { return !window->isVisible(); }, 20000));
  paints->recording = false;
  Log expected = {"mouse on Do It"};
  expected.insert(expected.end(), kSuccess.begin(), kSuccess.end());
  expected.insert(expected.end(), {"mouse on Exit", "hidden"});
  EXPECT_THAT(WithoutRepeats(log), ElementsAreArray(expected));
}

// Inside the pause of 1000 ms the window manager closes the window, then
// pings it. The procedure runs to its end, and the window closes after it
// and saves its settings.
TEST_F(X11InputTest, WindowManagersCloseDuringTheProcedureClosesTheWindowAfterIt) {
  XClient manager;
  ASSERT_TRUE(manager.Connected());
  Start();
  new WindowLog(*window, log);
  device.memory().Set(app::kModelAddress, app::kModelGekko);
  const auto xWindow = static_cast<xcb_window_t>(window->winId());
  procedures::SetPauseFunction([&](int ms) {
    OnWindowThread([&] { log.push_back("pause " + std::to_string(ms)); });
    if (ms == 1000) {
      manager.Close(xWindow);
      const bool answered = manager.Ping(xWindow, std::chrono::seconds(10));
      OnWindowThread([&] { log.push_back(answered ? "ping answered" : "ping unanswered"); });
    }
    sim.Pause(ms);
  });

  Log shown = Press();
  log.clear();
  paints->recording = true;
  EXPECT_TRUE(QTest::qWaitFor([this] { return !window->isVisible(); }, 20000));
  paints->recording = false;
  shown.insert(shown.end(), log.begin(), log.end());  // what came after the press returned
  EXPECT_THAT(
      WithoutRepeats(shown),
      ElementsAreArray({"mouse on Do It", "status: Beginning Procedure", "pause 750", "status: Searching for Interface",
                        "status: Comm Opened Successfully!", "status: Setting Computer Type", "pause 1000",
                        "ping answered", "pause 60", "status: Finished", "hidden"}));
  EXPECT_EQ(device.memory().Model(), app::kModelVyper) << "the write was not cut short";
  EXPECT_TRUE(ReadSettings().contains("Saved=1")) << ReadSettings().toStdString();
}

}  // namespace
}  // namespace tidewren::testing
