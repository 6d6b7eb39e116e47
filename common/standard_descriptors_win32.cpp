#include "common/standard_descriptors.h"

namespace tidewren::common {

// The serial port is a Win32 handle, never a C runtime descriptor: nothing
// to guard.
StandardDescriptors OpenStandardDescriptors() { return {}; }
StandardDescriptors StandardDescriptorsAtStart() { return {}; }

}  // namespace tidewren::common
