#include "link/link_state.h"

#include "link/serial/stop_request.h"
#include "link/trace.h"

namespace tidewren::link {

namespace {
LinkState& Storage() {
  static LinkState state;
  return state;
}
}  // namespace

LinkState& State() { return Storage(); }

serial::Backend& Serial() {
  LinkState& s = Storage();
  if (s.Serial == nullptr) s.Serial = &serial::OperatingSystemBackend();
  return *s.Serial;
}

void Pause(std::int32_t milliseconds) {
  trace::Pause(milliseconds);
  Serial().Pause(milliseconds);
}

void ResetLinkState(serial::Backend* backend) {
  Storage() = LinkState{};
  Storage().Serial = backend;
  serial::ClearStop();
}

}  // namespace tidewren::link
