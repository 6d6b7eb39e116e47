// Progress, action and status notifications to the caller's routines, and
// the progress plan of transfers made of several exchanges.
#include <algorithm>
#include <cstdint>

#include "link/link_state.h"

namespace tidewren::link {

namespace {
constexpr std::int32_t kPlanBase = 40000;
}

void NotifyProgress(std::int32_t value) {
  if (auto routine = State().ProgressCallback) routine(value);
}

void NotifyAction(std::int32_t value) {
  if (auto routine = State().ActionCallback) routine(value);
}

void NotifyStatus(const char* text) {
  if (auto routine = State().StatusCallback) {
    const char* location = text;  // lives for the call only
    routine(&location);
  }
}

void AdvanceProgress(std::int32_t units) {
  LinkState& s = State();
  if (units > kPlanBase) {
    s.ProgressTotal = units - kPlanBase;
    s.ProgressDone = 0;
    NotifyProgress(0);
    return;
  }
  // Saturate rather than overflow when a caller keeps advancing without a plan.
  const std::int64_t done = static_cast<std::int64_t>(s.ProgressDone) + units;
  s.ProgressDone = static_cast<std::int32_t>(
      std::clamp<std::int64_t>(done, INT32_MIN, INT32_MAX));
  std::int32_t percent = 0;
  if (s.ProgressDone == 0) {
    percent = 0;
  } else if (s.ProgressDone > s.ProgressTotal) {
    percent = 100;
  } else {
    percent = static_cast<std::int32_t>(100LL * s.ProgressDone / s.ProgressTotal);
  }
  NotifyProgress(percent);
}

const char* CurrentErrorMessage() {
  const char* text = "";
  sAPI_GetErrorMessage(&text);
  return text;
}

}  // namespace tidewren::link

using tidewren::link::State;

extern "C" {

SAPI_EXPORT sAPI_ProgressRoutine SAPI_CALL sAPI_SetProgressCallbackRoutine(sAPI_ProgressRoutine routine) {
  State().ProgressCallback = routine;
  return routine;
}

SAPI_EXPORT sAPI_ActionRoutine SAPI_CALL sAPI_SetActionCallbackRoutine(sAPI_ActionRoutine routine) {
  State().ActionCallback = routine;
  return routine;
}

SAPI_EXPORT sAPI_StatusRoutine SAPI_CALL sAPI_SetStatusCallbackRoutine(sAPI_StatusRoutine routine) {
  State().StatusCallback = routine;
  return routine;
}

}  // extern "C"
