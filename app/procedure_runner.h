// Runs the window's procedure on a worker thread while the window's thread
// keeps painting and answering the window system (timers, expose, the window
// manager's ping) but takes no user input until the procedure has ended, so
// that a press still runs the procedure to its end before the window handles
// any other input. Only the worker touches the device link meanwhile; what
// the procedure needs of the widgets it asks of the window's thread and waits
// for.
#pragma once

#include <QObject>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class QEventLoop;
class QWidget;

namespace tidewren::app {

class ProcedureRunner final : public QObject {
 public:
  // Holds back the window's close while a procedure runs. Create it after
  // every other event filter of the window, so that it sees the close first.
  explicit ProcedureRunner(QWidget* window);
  ~ProcedureRunner() override;
  ProcedureRunner(const ProcedureRunner&) = delete;
  ProcedureRunner& operator=(const ProcedureRunner&) = delete;

  // Runs the procedure on a worker thread and returns once it has ended.
  // Meanwhile this (the window's) thread runs an event loop that excludes
  // user input. An exception that escaped the procedure, or a task it gave to
  // the window's thread, is thrown again here. Not reentrant: see Running().
  void Run(const std::function<void()>& procedure);

  // True from the start of Run until it returns.
  bool Running() const { return running_; }

  // True on any thread but the window's: on the worker of a running procedure.
  bool OnWorker() const { return std::this_thread::get_id() != windowThread_; }

  // Runs the task on the window's thread and returns once it has run. On the
  // worker this waits for the window's thread; elsewhere the task runs at
  // once. On the worker, an exception of the task is thrown again here, and
  // once a task has failed every later call throws that failure without
  // running its task, so the procedure ends at its next step.
  void OnWindowThread(const std::function<void()>& task);

  // Notes an exception the worker caught and could not let through (one
  // raised inside a callback of the device link); Run throws the first
  // failure noted once the procedure has ended.
  void NoteFailure(std::exception_ptr failure);

  // Keeps a request that came while the procedure ran (a second press), to
  // be carried out by CarryOutHeldBack.
  void HoldBack(std::function<void()> request);
  // Carries out the held-back requests in the order they came, the window's
  // close among them; what came after the close is dropped, as the user has
  // closed the window by then.
  void CarryOutHeldBack();

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Wake();  // with mutex_ held
  bool Finished();
  void WaitWithoutLoop();

  QWidget* window_;
  const std::thread::id windowThread_;
  bool running_ = false;
  QEventLoop* loop_ = nullptr;
  struct HeldBack {
    std::function<void()> request;
    bool close;
  };
  std::vector<HeldBack> heldBack_;
  bool closeHeldBack_ = false;

  // Shared by the two threads, under mutex_.
  std::mutex mutex_;
  std::condition_variable served_;
  const std::function<void()>* task_ = nullptr;  // waiting for the window's thread
  bool taskDone_ = false;
  std::exception_ptr taskFailure_;
  std::exception_ptr failure_;  // the first failure, thrown again by Run
  bool finished_ = false;
};

}  // namespace tidewren::app
