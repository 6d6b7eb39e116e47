// Progress, action, status and probe notifications to the caller's routines,
// and the progress plan of transfers made of several exchanges.
#include "link/notify.h"

#include <algorithm>
#include <cstdint>

#include "link/error_state.h"
#include "tidewren/sapi.h"

namespace tidewren::link {

Notifications& Notices() {
  static Notifications notices;
  return notices;
}


namespace {
// Values up to and including this one count as steps; a larger one opens a plan, so 40128 means
// 128 units.
constexpr std::int32_t kPlanBase = 40000;
}

void NotifyProgress(std::int32_t value) {
  if (auto routine = Notices().ProgressCallback) routine(value);
}

void NotifyAction(std::int32_t value) {
  if (auto routine = Notices().ActionCallback) routine(value);
}

void NotifyStatus(const char* text) {
  // The routine receives the address of a pointer to the text, one level more than a plain string.
  if (auto routine = Notices().StatusCallback) {
    const char* location = text;  // lives for the call only
    routine(&location);
  }
}

void NotifyProbe(std::int32_t outcome) {
  if (auto routine = Notices().ProbeCallback) routine(outcome);
}

// For example, 40200 opens a plan of 200 units and reports 0; a step of 50 then reports 25, and a
// further 150 reports 100.
void AdvanceProgress(std::int32_t units) {
  if (units > kPlanBase) {
    Notices().ProgressTotal = units - kPlanBase;
    Notices().ProgressDone = 0;
    NotifyProgress(0);
    return;
  }
  // Saturate rather than overflow when a caller keeps advancing without a plan.
  const std::int64_t done = static_cast<std::int64_t>(Notices().ProgressDone) + units;
  Notices().ProgressDone = static_cast<std::int32_t>(
      std::clamp<std::int64_t>(done, INT32_MIN, INT32_MAX));
  std::int32_t percent = 0;
  // Without a plan the total is 0, so nothing done has to be answered before the division below.
  if (Notices().ProgressDone == 0) {
    percent = 0;
  } else if (Notices().ProgressDone > Notices().ProgressTotal) {
    // Steps beyond the plan hold at 100, as does a positive amount done when no plan is open.
    percent = 100;
  } else {
    // Multiplies in 64 bits before dividing, and drops the fraction: 1 of 3 gives 33.
    percent = static_cast<std::int32_t>(100LL * Notices().ProgressDone / Notices().ProgressTotal);
  }
  NotifyProgress(percent);
}

const char* CurrentErrorMessage() {
  // Starts as an empty string, so the result is not null if the call leaves it untouched.
  const char* text = "";
  sAPI_GetErrorMessage(&text);
  return text;
}

}  // namespace tidewren::link

using tidewren::link::Notices;

extern "C" {

// Returns the routine just set, not the one it replaces, as do the three setters below; passing
// null turns these reports off.
SAPI_EXPORT sAPI_ProgressRoutine SAPI_CALL sAPI_SetProgressCallbackRoutine(sAPI_ProgressRoutine routine) {
  Notices().ProgressCallback = routine;
  return routine;
}

SAPI_EXPORT sAPI_ActionRoutine SAPI_CALL sAPI_SetActionCallbackRoutine(sAPI_ActionRoutine routine) {
  Notices().ActionCallback = routine;
  return routine;
}

SAPI_EXPORT sAPI_StatusRoutine SAPI_CALL sAPI_SetStatusCallbackRoutine(sAPI_StatusRoutine routine) {
  Notices().StatusCallback = routine;
  return routine;
}

SAPI_EXPORT sAPI_ProbeRoutine SAPI_CALL sAPI_SetProbeCallbackRoutine(sAPI_ProbeRoutine routine) {
  Notices().ProbeCallback = routine;
  return routine;
}

}  // extern "C"
