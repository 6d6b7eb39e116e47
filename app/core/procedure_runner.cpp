/*
 * Passes tasks from a worker thread to the window's thread, one at a time. Run starts the worker
 * and stays in the face's loop; OnWindowThread publishes a pointer in task_, wakes the loop and
 * sleeps on served_ until Serve has run the task and set taskDone_. mutex_ guards that exchange,
 * while running_ and the held-back requests are used without it and belong to the window's thread.
 */
#include "app/core/procedure_runner.h"

#include <cassert>
#include <utility>

namespace tidewren::app {

ProcedureRunner::ProcedureRunner(ProcedureLoop& loop) : loop_(loop), windowThread_(std::this_thread::get_id()) {}

void ProcedureRunner::Run(const std::function<void()>& procedure) {
  assert(!running_ && !OnWorker());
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

  std::thread worker([this, &procedure] {
    try {
      procedure();
    } catch (...) {
      NoteFailure(std::current_exception());
    }
    // The wake goes with finished_, so that the loop asks again although no task is waiting.
    const std::lock_guard lock(mutex_);
    finished_ = true;
    Wake();
  });
  const auto finished = [this] { return Finished(); };
  const auto end = [&] {
    worker.join();
    running_ = false;
  };
  try {
    loop_.RunWithoutInput(finished);
  } catch (...) {  // a handler let an exception through the loop: the procedure still ends served
    // The worker may be asleep in OnWindowThread, and joining it then would never return, so the
    // loop goes on serving until finished_ is set.
    loop_.RunWithoutInput(finished);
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

bool ProcedureRunner::Finished() {
  const std::lock_guard lock(mutex_);
  return finished_;
}

void ProcedureRunner::Wake() { loop_.Wake(); }

void ProcedureRunner::OnWindowThread(const std::function<void()>& task) {
  if (!OnWorker()) {
    task();
    return;
  }
  std::unique_lock lock(mutex_);
  if (failure_) std::rethrow_exception(failure_);
  // Only the address is kept: the caller stays blocked until taskDone_, so its task outlives the
  // call in Serve.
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

void ProcedureRunner::Serve() {
  std::unique_lock lock(mutex_);
  const std::function<void()>* task = std::exchange(task_, nullptr);
  // The task runs unlocked, since it may call NoteFailure or Finished, which lock mutex_
  // themselves.
  lock.unlock();
  if (task == nullptr) return;
  std::exception_ptr failure;
  try {
    (*task)();
  } catch (...) {
    failure = std::current_exception();
  }
  {
    const std::lock_guard relock(mutex_);
    // Kept twice: taskFailure_ goes to the waiting worker, while failure_ makes Run throw even if
    // the procedure swallows the exception.
    if (failure && !failure_) failure_ = failure;
    taskFailure_ = std::move(failure);
    taskDone_ = true;
  }
  served_.notify_all();
}

void ProcedureRunner::HoldBack(std::function<void()> request) { heldBack_.push_back({std::move(request), false}); }

void ProcedureRunner::HoldBackClose(std::function<void()> close) {
  if (closeHeldBack_) return;
  closeHeldBack_ = true;
  heldBack_.push_back({std::move(close), true});
}

void ProcedureRunner::CarryOutHeldBack() {
  // The list is emptied first, so a request that holds back another leaves it for the next call.
  const auto requests = std::exchange(heldBack_, {});
  closeHeldBack_ = false;
  for (const HeldBack& held : requests) {
    held.request();
    if (held.close) break;
  }
}

}  // namespace tidewren::app
