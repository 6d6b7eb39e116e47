/*
 * Sends each pause through one replaceable function object, held as a function-local static that
 * starts out as the real sleep.
 */
#include "procedures/pause.h"

#include <chrono>
#include <thread>
#include <utility>

namespace tidewren::procedures {

namespace {

void RealSleep(int milliseconds) {
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

PauseFunction& CurrentPause() {
  static PauseFunction pause = RealSleep;
  return pause;
}

}  // namespace

void PauseMs(int milliseconds) { CurrentPause()(milliseconds); }

PauseFunction SetPauseFunction(PauseFunction pause) {
  // An empty std::function would throw when called, so the real sleep takes its place.
  if (!pause) pause = RealSleep;
  return std::exchange(CurrentPause(), std::move(pause));
}

}  // namespace tidewren::procedures
