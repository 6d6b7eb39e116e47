#include "pause.h"

#include <QThread>
#include <utility>

namespace tidewren::app {

namespace {

void RealSleep(int milliseconds) {
  if (milliseconds > 0) QThread::msleep(static_cast<unsigned long>(milliseconds));
}

PauseFunction& CurrentPause() {
  static PauseFunction pause = RealSleep;
  return pause;
}

}  // namespace

void PauseMs(int milliseconds) { CurrentPause()(milliseconds); }

PauseFunction SetPauseFunction(PauseFunction pause) {
  if (!pause) pause = RealSleep;
  return std::exchange(CurrentPause(), std::move(pause));
}

}  // namespace tidewren::app
