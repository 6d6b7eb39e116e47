// The caller's notification routines (progress, action, status, probe) and
// the progress plan they report against.
#pragma once

#include <cstdint>

#include "tidewren/sapi.h"

namespace tidewren::link {

struct Notifications {
  sAPI_ProgressRoutine ProgressCallback = nullptr;
  sAPI_ActionRoutine ActionCallback = nullptr;
  sAPI_StatusRoutine StatusCallback = nullptr;
  sAPI_ProbeRoutine ProbeCallback = nullptr;
  std::int32_t ProgressTotal = 0;
  std::int32_t ProgressDone = 0;
};

// The process-wide notification routines and progress plan.
Notifications& Notices();

void NotifyProgress(std::int32_t value);
void NotifyAction(std::int32_t value);
void NotifyStatus(const char* text);
// What came back to a probe for the interface: one of SAPI_PROBE_...
void NotifyProbe(std::int32_t outcome);
// Opens a plan (units above 40000) or accounts for a finished step, and reports the percentage.
void AdvanceProgress(std::int32_t units);

}  // namespace tidewren::link
