/*
 * Looks the code up with strerror, which takes a signed int.
 */
#include "common/system_error_text.h"

#include <cstring>

namespace tidewren::common {

std::string SystemErrorText(unsigned code) { return std::strerror(static_cast<int>(code)); }

}  // namespace tidewren::common
