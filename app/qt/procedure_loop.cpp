#include "app/qt/procedure_loop.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QWidget>

namespace tidewren::app {

namespace {

// Posted by the worker so that the window's thread serves the runner: a task
// to run, or the procedure's end. The event itself carries nothing, so
// everything the threads share passes under the runner's mutex. The worker
// posts it holding the mutex, and the window's thread takes the mutex before
// it reads the state: a thread checker, which cannot see the toolkit's own
// locks, then sees the event handed over too.
QEvent::Type WakeEventType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

constexpr QEventLoop::ProcessEventsFlags kNoUserInput = QEventLoop::ExcludeUserInputEvents;

}  // namespace

QtProcedureLoop::QtProcedureLoop(QWidget* window) : QObject(window), window_(window) {
  window_->installEventFilter(this);
}

void QtProcedureLoop::Wake() { QCoreApplication::postEvent(this, new QEvent(WakeEventType())); }

void QtProcedureLoop::RunWithoutInput(const std::function<bool()>& finished) {
  if (!finished()) {
    QEventLoop loop;
    loop_ = &loop;
    try {
      loop.exec(kNoUserInput);
    } catch (...) {
      loop_ = nullptr;
      throw;
    }
    loop_ = nullptr;
  }
  // QCoreApplication::exit (a signal that ends the program, an exception shown
  // in the error box) ends every event loop of this thread, the procedure's
  // too, and keeps new ones from starting. The procedure still runs to its
  // end, served as before; the program's own loop ends after it.
  while (!finished()) QCoreApplication::processEvents(kNoUserInput | QEventLoop::WaitForMoreEvents);
}

bool QtProcedureLoop::event(QEvent* event) {
  if (event->type() != WakeEventType()) return QObject::event(event);
  runner_.Serve();
  if (loop_ != nullptr && runner_.Finished()) loop_->quit();
  return true;
}

bool QtProcedureLoop::eventFilter(QObject* watched, QEvent* event) {
  if (runner_.Running() && watched == window_ && event->type() == QEvent::Close) {
    // The window closes once the procedure has ended.
    event->ignore();
    runner_.HoldBackClose([window = window_] { window->close(); });
    return true;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace tidewren::app
