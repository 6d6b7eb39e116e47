// The main window on the simulated serial service: the emulated dive
// computer behind port "SIM1", the window's pauses spent in virtual time,
// error boxes recorded instead of shown, and a log of every status text the
// status bar painted, in order with the window's own pauses. The pauses come
// on the procedure's worker thread; the fixture logs them, and runs onPause,
// on the window's thread, so that both may touch the widgets.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QThread>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/qt/Unit1.h"
#include "app/qt/error_box.h"
#include "app/core/port_names.h"
#include "app/qt/status_bar.h"
#include "procedures/pause.h"
#include "tests/support/simulated_line.h"

namespace tidewren::testing {

// What a press that changes the model records: each status text and pause,
// in order (after the pause of 1000 ms the read-back's wait for a late
// answer, one pause after a packet at delay 6).
inline const std::vector<std::string> kSuccess = {
    "status: Beginning Procedure", "pause 750",  "status: Searching for Interface", "status: Comm Opened Successfully!",
    "status: Setting Computer Type", "pause 1000", "pause 60", "status: Finished"};

struct ErrorBoxShown {
  QString title;
  QString message;
};

// Logs the status bar's text at every paint.
class PaintLog final : public QObject {
 public:
  PaintLog(app::StatusBar* bar, std::vector<std::string>& log) : QObject(bar), bar_(bar), log_(log) {
    bar->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == bar_ && event->type() == QEvent::Paint && recording) {
      log_.push_back("status: " + bar_->SimpleText().toStdString());
    }
    return false;
  }
  bool recording = false;

 private:
  app::StatusBar* bar_;
  std::vector<std::string>& log_;
};

// Runs tasks of other threads on the window's thread and waits for them.
// What the threads hand over passes under the relay's own mutex, the wake
// event among it (posted with the mutex held, read after taking it): a thread
// checker sees the hand-over, which it would not through the toolkit's own
// queued calls and locks.
class WindowThreadRelay final : public QObject {
 public:
  void Run(const std::function<void()>& task) {
    if (QThread::currentThread() == thread()) {
      task();
      return;
    }
    std::unique_lock lock(mutex_);
    task_ = &task;
    done_ = false;
    QCoreApplication::postEvent(this, new QEvent(WakeType()));
    served_.wait(lock, [this] { return done_; });
  }

  bool event(QEvent* event) override {
    std::unique_lock lock(mutex_);
    if (event->type() != WakeType()) {
      lock.unlock();
      return QObject::event(event);
    }
    const std::function<void()>* task = std::exchange(task_, nullptr);
    lock.unlock();
    if (task == nullptr) return true;
    struct Done {  // also when the task throws
      WindowThreadRelay& relay;
      ~Done() {
        {
          const std::lock_guard lock(relay.mutex_);
          relay.done_ = true;
        }
        relay.served_.notify_all();
      }
    } done{*this};
    (*task)();
    return true;
  }

 private:
  static QEvent::Type WakeType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
  }

  std::mutex mutex_;
  std::condition_variable served_;
  const std::function<void()>* task_ = nullptr;
  bool done_ = false;
};

class WindowFixture : public ::testing::Test, public SimulatedLine {
 protected:
  void SetUp() override {
    RemoveSettings();
    AddDevicePort();
    app::SetPortNameSource([this] { return ports; });
    procedures::SetPauseFunction([this](int ms) {
      OnWindowThread([&] {
        log.push_back("pause " + std::to_string(ms));
        if (onPause) onPause(ms);
      });
      sim.Pause(ms);
    });
    app::SetErrorBoxFunction([this](const QString& title, const QString& message) {
      errorBoxes.push_back({title, message});
    });
  }

  void TearDown() override {
    window.reset();
    app::SetPortNameSource({});
    procedures::SetPauseFunction({});
    app::SetErrorBoxFunction({});
    RemoveSettings();
  }

  // Creates the window and shows it, as start-up does.
  TMain& Create() {
    window = std::make_unique<TMain>();
    paints = new PaintLog(window->StatusBar1, log);
    return *window;
  }
  TMain& Start() {
    if (!window) Create();
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    return *window;
  }

  // Presses "Do It" with the mouse; the log of what the status bar painted
  // and the window's pauses, from the press until the procedure returned.
  std::vector<std::string> Press() {
    log.clear();
    paints->recording = true;
    QTest::mouseClick(window->B_Execute, Qt::LeftButton);
    paints->recording = false;
    return log;
  }

  // Runs the task on the window's thread and waits for it: from the
  // procedure's worker, the window's thread serves it from the event loop it
  // runs meanwhile.
  void OnWindowThread(const std::function<void()>& task) { relay.Run(task); }

  // Closes the window through its close command, as "&Exit" does.
  bool Close() { return window->close(); }

  // ---- the settings file ----
  static QString SettingsDirectory() {
    return qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnholt";
  }
  static QString SettingsFile() { return SettingsDirectory() + "/Tidewren.conf"; }
  static void RemoveSettings() {
    QFile::remove(SettingsDirectory());  // when a test left a plain file there
    QDir(SettingsDirectory()).removeRecursively();
  }
  static void WriteSettings(const QByteArray& text) {
    QDir().mkpath(SettingsDirectory());
    QFile file(SettingsFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
  }
  static QByteArray ReadSettings() {
    QFile file(SettingsFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
  }

  WindowThreadRelay relay;
  app::PortNames ports{kPort};
  std::vector<std::string> log;
  std::function<void(int)> onPause;
  std::vector<ErrorBoxShown> errorBoxes;
  std::unique_ptr<TMain> window;
  PaintLog* paints = nullptr;
};

}  // namespace tidewren::testing
