#include "procedure_runner.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QWidget>
#include <utility>

namespace tidewren::app {

namespace {

// Posted by the worker so that the window's thread looks at the shared state:
// a task to run, or the procedure's end. The event itself carries nothing, so
// everything the threads share passes under the runner's mutex. The worker
// posts it holding the mutex, and the window's thread takes the mutex before
// it reads the event: a thread checker, which cannot see the toolkit's own
// locks, then sees the event handed over too.
QEvent::Type WakeEventType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

constexpr QEventLoop::ProcessEventsFlags kNoUserInput = QEventLoop::ExcludeUserInputEvents;

}  // namespace

ProcedureRunner::ProcedureRunner(QWidget* window)
    : QObject(window), window_(window), windowThread_(std::this_thread::get_id()) {
  window_->installEventFilter(this);
}

ProcedureRunner::~ProcedureRunner() = default;

void ProcedureRunner::Run(const std::function<void()>& procedure) {
  Q_ASSERT(!running_ && !OnWorker());
  {
    const std::lock_guard lock(mutex_);
    task_ = nullptr;
    taskDone_ = false;
    taskFailure_ = nullptr;
    failure_ = nullptr;
    finished_ = false;
  }
  heldBack_.clear();
  closeHeldBack_ = false;
  running_ = true;
  QEventLoop loop;
  loop_ = &loop;

  std::thread worker([this, &procedure] {
    try {
      procedure();
    } catch (...) {
      NoteFailure(std::current_exception());
    }
    const std::lock_guard lock(mutex_);
    finished_ = true;
    Wake();
  });
  const auto end = [&] {
    WaitWithoutLoop();
    worker.join();
    loop_ = nullptr;
    running_ = false;
  };
  try {
    loop.exec(kNoUserInput);
  } catch (...) {  // a handler let an exception through the loop
    end();
    throw;
  }
  end();

  std::exception_ptr failure;
  {
    const std::lock_guard lock(mutex_);
    failure = std::exchange(failure_, nullptr);
  }
  if (failure) std::rethrow_exception(failure);
}

void ProcedureRunner::WaitWithoutLoop() {
  // QCoreApplication::exit (a signal that ends the program, an exception shown
  // in the error box) ends every event loop of this thread, the procedure's
  // too, and keeps new ones from starting. The procedure still runs to its
  // end, served as before; the program's own loop ends after it.
  while (!Finished()) QCoreApplication::processEvents(kNoUserInput | QEventLoop::WaitForMoreEvents);
}

bool ProcedureRunner::Finished() {
  const std::lock_guard lock(mutex_);
  return finished_;
}

void ProcedureRunner::Wake() { QCoreApplication::postEvent(this, new QEvent(WakeEventType())); }

void ProcedureRunner::OnWindowThread(const std::function<void()>& task) {
  if (!OnWorker()) {
    task();
    return;
  }
  std::unique_lock lock(mutex_);
  if (failure_) std::rethrow_exception(failure_);
  task_ = &task;
  taskDone_ = false;
  taskFailure_ = nullptr;
  Wake();
  served_.wait(lock, [this] { return taskDone_; });
  if (taskFailure_) std::rethrow_exception(std::exchange(taskFailure_, nullptr));
}

void ProcedureRunner::NoteFailure(std::exception_ptr failure) {
  const std::lock_guard lock(mutex_);
  if (!failure_) failure_ = std::move(failure);
}

bool ProcedureRunner::event(QEvent* event) {
  std::unique_lock lock(mutex_);
  if (event->type() != WakeEventType()) {
    lock.unlock();
    return QObject::event(event);
  }
  const std::function<void()>* task = std::exchange(task_, nullptr);
  const bool finished = finished_;
  lock.unlock();
  if (task != nullptr) {
    std::exception_ptr failure;
    try {
      (*task)();
    } catch (...) {
      failure = std::current_exception();
    }
    {
      const std::lock_guard lock(mutex_);
      if (failure && !failure_) failure_ = failure;
      taskFailure_ = std::move(failure);
      taskDone_ = true;
    }
    served_.notify_all();
  }
  if (finished && loop_ != nullptr) loop_->quit();
  return true;
}

bool ProcedureRunner::eventFilter(QObject* watched, QEvent* event) {
  if (running_ && watched == window_ && event->type() == QEvent::Close) {
    // Closing now would cut the exchange with the dive computer short, a
    // write among it: the window closes once the procedure has ended.
    event->ignore();
    if (!closeHeldBack_) {
      closeHeldBack_ = true;
      heldBack_.push_back({[window = window_] { window->close(); }, true});
    }
    return true;
  }
  return QObject::eventFilter(watched, event);
}

void ProcedureRunner::HoldBack(std::function<void()> request) { heldBack_.push_back({std::move(request), false}); }

void ProcedureRunner::CarryOutHeldBack() {
  const auto requests = std::exchange(heldBack_, {});
  closeHeldBack_ = false;
  for (const HeldBack& held : requests) {
    held.request();
    if (held.close) break;
  }
}

}  // namespace tidewren::app
