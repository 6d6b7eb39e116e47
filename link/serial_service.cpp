/*
 * Keeps the selected backend in a pointer; null means the operating system's, which the next
 * Serial() call fills in.
 */
#include "link/serial_service.h"

namespace tidewren::link {

namespace {
serial::Backend* backendInForce = nullptr;
}  // namespace

serial::Backend& Serial() {
  if (backendInForce == nullptr) backendInForce = &serial::OperatingSystemBackend();
  return *backendInForce;
}

void SelectSerial(serial::Backend* backend) { backendInForce = backend; }

}  // namespace tidewren::link
