// Runs the window's procedure on a worker thread while the window's thread
// keeps painting and answering the window system (timers, expose, the window
// manager's ping) but takes no user input until the procedure has ended, so
// that a press still runs the procedure to its end before the window handles
// any other input. Only the worker touches the device link meanwhile; what
// the procedure needs of the controls it asks of the window's thread and
// waits for.
//
// The hand-over between the threads lives here; the face supplies its
// message loop through ProcedureLoop.
#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tidewren::app {

// The face's message loop, as the runner needs it.
class ProcedureLoop {
 public:
  virtual ~ProcedureLoop() = default;
  // Called on any thread (with the runner's lock held): makes the window's
  // thread call ProcedureRunner::Serve soon, through its message queue.
  virtual void Wake() = 0;
  // Called on the window's thread: runs the message loop, painting and
  // answering the window system but taking no user input, until `finished`
  // is true; it is worth asking after each Serve. May be called again after
  // it has thrown.
  virtual void RunWithoutInput(const std::function<bool()>& finished) = 0;
};

class ProcedureRunner final {
 public:
  // Create it on the window's thread.
  explicit ProcedureRunner(ProcedureLoop& loop);
  ProcedureRunner(const ProcedureRunner&) = delete;
  ProcedureRunner& operator=(const ProcedureRunner&) = delete;

  // Runs the procedure on a worker thread and returns once it has ended.
  // Meanwhile this (the window's) thread runs the face's loop without user
  // input. An exception that escaped the procedure, or a task it gave to the
  // window's thread, is thrown again here. Not reentrant: see Running().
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

  // The face calls this on the window's thread when woken: runs the task the
  // worker waits for, if any.
  void Serve();
  // True once the procedure of the current Run has ended.
  bool Finished();

  // Keeps a request that came while the procedure ran (a second press), to
  // be carried out by CarryOutHeldBack.
  void HoldBack(std::function<void()> request);
  // Keeps the window's close, which came while the procedure ran: closing
  // then would cut the exchange with the dive computer short, a write among
  // it. Kept once, however often it comes.
  void HoldBackClose(std::function<void()> close);
  // Carries out the held-back requests in the order they came, the window's
  // close among them; what came after the close is dropped, as the user has
  // closed the window by then.
  void CarryOutHeldBack();

 private:
  void Wake();  // with mutex_ held

  ProcedureLoop& loop_;
  const std::thread::id windowThread_;
  bool running_ = false;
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
