// The window's core without a toolkit, in virtual time: a window made of
// plain values that logs every status text (the link's own texts reach it
// through the routine the core installs), a message loop made of a
// condition variable, a settings store in memory, and the link on the
// simulated serial service with the emulated dive computer behind "SIM1".
#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/core/model_change.h"
#include "app/core/port_names.h"
#include "app/core/procedure_runner.h"
#include "app/core/settings_store.h"
#include "app/core/window_design.h"
#include "procedures/pause.h"
#include "tests/support/simulated_line.h"
#include "tidewren/sapi.h"

namespace tidewren::testing {

// Settings kept in a map; a value named in failWrites cannot be written.
class MemoryStore final : public app::SettingsStore {
 public:
  std::map<std::pair<std::string, std::string>, app::StoredValue> values;
  std::vector<std::string> failWrites;
  bool cannotCreate = false;

  std::string Location() const override { return "memory"; }

 protected:
  std::optional<app::StoredValue> Load(const std::string& section, const std::string& name) override {
    if (cannotCreate) throw app::SettingsError(CannotCreateMessage());
    const auto found = values.find({section, name});
    if (found == values.end()) return std::nullopt;
    return found->second;
  }
  bool Store(const std::string& section, const std::string& name, const app::StoredValue& value) override {
    if (cannotCreate) throw app::SettingsError(CannotCreateMessage());
    for (const std::string& failing : failWrites) {
      if (failing == name) return false;
    }
    values[{section, name}] = value;
    return true;
  }
};

// The window's thread's message loop: the worker's wake-ups are served in
// the order they come, and nothing else happens meanwhile.
class QueueLoop final : public app::ProcedureLoop {
 public:
  app::ProcedureRunner runner{*this};

  void Wake() override {
    // Called with the runner's lock held: only this loop's own lock is taken.
    const std::lock_guard lock(mutex_);
    ++wakes_;
    woken_.notify_one();
  }
  void RunWithoutInput(const std::function<bool()>& finished) override {
    while (!finished()) {
      {
        std::unique_lock lock(mutex_);
        woken_.wait(lock, [this] { return wakes_ > 0; });
        --wakes_;
      }
      runner.Serve();
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable woken_;
  int wakes_ = 0;
};

// The controls as plain values with the controls' own rules; every status
// text and every window pause is logged in order.
class ValueWindow final : public app::ModelChangeWindow {
 public:
  explicit ValueWindow(std::vector<std::string>& log) : log_(log) {}

  void ShowStatus(const std::string& text) override {
    status = text;
    log_.push_back("status: " + text);
  }
  void SetExplanation(const std::string& text) override { explanation = text; }
  int DelayPosition() override { return delay; }
  void SetDelayPosition(int position) override { delay = app::ClampDelay(position); }
  int ModelIndex() override { return model; }
  void SetModelIndex(int index) override { model = app::ClampModelIndex(index); }
  std::string PortText() override { return port; }
  void SetPortText(const std::string& text) override {
    if (const auto index = app::FindWithoutCase(ports, text)) port = ports[*index];
  }

  std::string status;
  std::string explanation;
  int delay = app::kDelayDefault;
  int model = app::kVyperIndex;
  app::PortNames ports{SimulatedLine::kPort};
  std::string port = SimulatedLine::kPort;

 private:
  std::vector<std::string>& log_;
};

class CoreFixture : public ::testing::Test, public SimulatedLine {
 protected:
  void SetUp() override {
    AddDevicePort();
    app::SetPortNameSource([this] { return window.ports; });
    procedures::SetPauseFunction([this](int ms) {
      // On the worker: the log belongs to the window's thread.
      loop.runner.OnWindowThread([&] {
        log.push_back("pause " + std::to_string(ms));
        if (onPause) onPause(ms);
      });
      sim.Pause(ms);
    });
  }
  void TearDown() override {
    app::SetPortNameSource({});
    procedures::SetPauseFunction({});
  }

  std::vector<std::string> Press() {
    log.clear();
    change.Press();
    return log;
  }

  std::vector<std::string> log;
  ValueWindow window{log};
  QueueLoop loop;
  app::ModelChange change{window, loop.runner};
  std::function<void(int)> onPause;
};

}  // namespace tidewren::testing
