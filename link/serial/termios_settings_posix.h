// The line settings as a termios record says them, both ways: what the POSIX
// serial service applies to a port and what it reads back. Kept apart from
// the service so that a test can read the record: a pseudo-terminal drops
// the parity, so the port alone cannot show it.
#pragma once

#include <termios.h>

#include "link/serial/serial_port.h"

namespace tidewren::serial {

// Replaces in `t` what the settings decide (speed, byte size, parity, stop
// bits, flow control, parity checking) and makes the transfer raw; every
// other field stays as found. False when the baud rate has no termios code.
bool ApplyToTermios(const LineSettings& s, termios& t);

// The fields of `s` that a termios record holds; the others stay as given.
void ReadTermios(const termios& t, LineSettings& s);

}  // namespace tidewren::serial
