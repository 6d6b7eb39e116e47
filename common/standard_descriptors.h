// Descriptors 0, 1 and 2 held open from the start of every program. A program
// started with one of them closed (`>&-`, `2>&-`) would otherwise hand that
// number to the next file it opens, the serial port say, and its status texts
// or result would go there.
#pragma once

namespace tidewren::common {

struct StandardDescriptors {
  bool inputWasClosed = false;
  bool outputWasClosed = false;
  bool errorWasClosed = false;
};

// Opens /dev/null onto each of 0, 1 and 2 that is closed, and remembers which
// were. Call it first thing in main(), before anything can open a file.
// Aborts when /dev/null cannot be opened: running on would be unsafe.
StandardDescriptors OpenStandardDescriptors();

// Which descriptors OpenStandardDescriptors found closed (none if not called).
StandardDescriptors StandardDescriptorsAtStart();

}  // namespace tidewren::common
