// The Qt face's message loop for the procedure's runner: the worker's wake-up
// is a posted event, and while the procedure runs the window's thread runs an
// event loop that excludes user input. It also holds back the window's close
// while a procedure runs.
#pragma once

#include <QObject>

#include "app/core/procedure_runner.h"

class QEventLoop;
class QWidget;

namespace tidewren::app {

class QtProcedureLoop final : public QObject, public ProcedureLoop {
 public:
  // Create it after every other event filter of the window, so that it sees
  // the close first.
  explicit QtProcedureLoop(QWidget* window);

  ProcedureRunner& Runner() { return runner_; }

  void Wake() override;
  void RunWithoutInput(const std::function<bool()>& finished) override;

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* window_;
  QEventLoop* loop_ = nullptr;
  ProcedureRunner runner_{*this};
};

}  // namespace tidewren::app
