// The main window on the simulated serial service: the emulated dive
// computer behind port "SIM1", the window's pauses spent in virtual time,
// error boxes recorded instead of shown, and a log of every status text the
// status bar painted, in order with the window's own pauses.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "Unit1.h"
#include "error_box.h"
#include "link_state.h"
#include "pause.h"
#include "port_names.h"
#include "serial/simulated_backend.h"
#include "sim/device.h"
#include "sim/device_peer.h"
#include "status_bar.h"

namespace tidewren::testing {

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

class WindowFixture : public ::testing::Test {
 protected:
  static constexpr const char* kPort = "SIM1";

  void SetUp() override {
    RemoveSettings();
    link::ResetLinkState(&sim);
    sim.AddPort(kPort, &peer);
    app::SetPortNameSource([this] { return ports; });
    app::SetPauseFunction([this](int ms) {
      log.push_back("pause " + std::to_string(ms));
      if (onPause) onPause(ms);
      sim.Pause(ms);
    });
    app::SetErrorBoxFunction([this](const QString& title, const QString& message) {
      errorBoxes.push_back({title, message});
    });
  }

  void TearDown() override {
    window.reset();
    app::SetPortNameSource({});
    app::SetPauseFunction({});
    app::SetErrorBoxFunction({});
    link::ResetLinkState();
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

  // The bytes of every write on the line, in order.
  std::vector<std::vector<std::uint8_t>> Written() const {
    std::vector<std::vector<std::uint8_t>> out;
    for (const auto& e : sim.Trace()) {
      if (e.op == serial::Op::Write) out.push_back(e.bytes);
    }
    return out;
  }
  std::vector<std::string> Opened() const {
    std::vector<std::string> out;
    for (const auto& e : sim.Trace()) {
      if (e.op == serial::Op::Open) out.push_back(e.name);
    }
    return out;
  }

  serial::SimulatedBackend sim;
  sim::Device device;
  sim::DevicePeer peer{device};
  QStringList ports{kPort};
  std::vector<std::string> log;
  std::function<void(int)> onPause;
  std::vector<ErrorBoxShown> errorBoxes;
  std::unique_ptr<TMain> window;
  PaintLog* paints = nullptr;
};

}  // namespace tidewren::testing
