// The hand-over between the procedure's worker and the window's thread.
#include <gmock/gmock.h>

#include <stdexcept>

#include "core_fixture.h"

namespace tidewren::testing {
namespace {

using ::testing::ElementsAre;

// Runs short procedures on the runner's worker while the test's thread plays the window's thread.
// Run keeps that thread in QueueLoop, serving each task handed over by OnWindowThread until the
// procedure ends. The worker waits for each task, so both sides can use the test's locals in turn.
class ProcedureRunnerTest : public ::testing::Test {
 protected:
  QueueLoop loop;
  app::ProcedureRunner& runner = loop.runner;
  std::vector<std::string> log;  // touched on the window's thread only
};

TEST_F(ProcedureRunnerTest, TasksRunOnTheWindowsThreadInOrder) {
  const auto windowThread = std::this_thread::get_id();
  runner.Run([&] {
    EXPECT_TRUE(runner.OnWorker());
    for (const char* step : {"one", "two"}) {
      runner.OnWindowThread([&] {
        EXPECT_EQ(std::this_thread::get_id(), windowThread);
        EXPECT_TRUE(runner.Running());
        log.push_back(step);
      });
    }
  });
  EXPECT_FALSE(runner.Running());
  EXPECT_THAT(log, ElementsAre("one", "two"));
}

TEST_F(ProcedureRunnerTest, FailedTaskEndsTheProcedureAndIsThrownByRun) {
  bool reachedLaterTask = false;
  EXPECT_THROW(runner.Run([&] {
    try {
      runner.OnWindowThread([] { throw std::runtime_error("window failed"); });
    } catch (const std::runtime_error&) {
      // swallowed by a careless procedure: the next hand-over fails again
    }
    // The first failure stays with the runner: this call throws without running its task, and Run
    // throws the first error in the end.
    runner.OnWindowThread([&] { reachedLaterTask = true; });
  }),
               std::runtime_error);
  EXPECT_FALSE(reachedLaterTask);
}

TEST_F(ProcedureRunnerTest, NotedFailureIsThrownOnceTheProcedureHasEnded) {
  bool ended = false;
  EXPECT_THROW(runner.Run([&] {
    // Unlike a failed task, a noted failure does not interrupt the procedure; Run throws it
    // afterwards.
    runner.NoteFailure(std::make_exception_ptr(std::logic_error("in a callback")));
    ended = true;
  }),
               std::logic_error);
  EXPECT_TRUE(ended);
}

TEST_F(ProcedureRunnerTest, HeldBackRequestsRunAfterwardsAndNothingAfterTheClose) {
  runner.Run([&] {
    runner.OnWindowThread([&] {
      runner.HoldBack([&] { log.push_back("press"); });
      // The first close ends the list: the second close and the later press are dropped.
      runner.HoldBackClose([&] { log.push_back("close"); });
      runner.HoldBackClose([&] { log.push_back("second close"); });
      runner.HoldBack([&] { log.push_back("press after close"); });
    });
  });
  // The end of Run does not start the held-back requests; that takes the separate call below.
  EXPECT_TRUE(log.empty());
  runner.CarryOutHeldBack();
  EXPECT_THAT(log, ElementsAre("press", "close"));
}

}  // namespace
}  // namespace tidewren::testing
