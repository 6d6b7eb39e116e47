// What stands between this user and a working cable, found without opening
// any port or sending a byte: the serial ports and USB adapters, whether this
// user may open them, the drivers behind them, the programs that take serial
// ports away (ModemManager, brltty, whatever holds one open) and the running
// emulators. On Windows: the COM ports with their drivers' names.
#pragma once

#include <vector>

#include "doctor/finding.h"

namespace tidewren::doctor {

// The findings on this machine, as the user running the program sees it.
std::vector<Finding> ExamineThisMachine();

}  // namespace tidewren::doctor
