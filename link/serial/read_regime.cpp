/*
 * Sorts a timeout record into a read regime by its three read fields; kMaxTimeout, 0 and 50, for
 * instance, match neither special pattern and give kTotal.
 */
#include "link/serial/serial_port.h"

namespace tidewren::serial {

ReadRegime RegimeOf(const Timeouts& t) {
  if (t.ReadIntervalTimeout == kMaxTimeout) {
    if (t.ReadTotalTimeoutMultiplier == kMaxTimeout && t.ReadTotalTimeoutConstant > 0 &&
        t.ReadTotalTimeoutConstant < kMaxTimeout) {
      return ReadRegime::kFirstByte;
    }
    if (t.ReadTotalTimeoutMultiplier == 0 && t.ReadTotalTimeoutConstant == 0) {
      return ReadRegime::kImmediate;
    }
  }
  return ReadRegime::kTotal;
}

}  // namespace tidewren::serial
