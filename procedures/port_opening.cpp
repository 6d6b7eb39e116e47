#include "procedures/port_opening.h"

#include "tidewren/sapi.h"

namespace tidewren::procedures {

namespace {

// The link's routines are plain functions: they reach the opening under way through this.
PortOpening* g_opening = nullptr;

void SAPI_CALL NoteProbe(std::int32_t outcome) {
  if (g_opening != nullptr) g_opening->probes.push_back(outcome);
}

}  // namespace

PortOpening OpenCommPort(const std::string& port, std::int32_t delay) {
  PortOpening opening;
  g_opening = &opening;
  sAPI_SetProbeCallbackRoutine(&NoteProbe);
  opening.opened = sAPI_OpenCommPort(port.c_str(), delay) != 0;
  sAPI_SetProbeCallbackRoutine(nullptr);
  g_opening = nullptr;
  return opening;
}

}  // namespace tidewren::procedures
