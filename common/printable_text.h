// Text that came from outside (a file, a device, the environment, the command
// line) made safe to show on a terminal: a control character in it could
// otherwise move the cursor, clear the screen or retitle the window.
#pragma once

#include <string>
#include <string_view>

namespace tidewren::common {

// Copies `text` with every control character written as an escape: C0 and
// DEL as \xNN, C1 (U+0080 to U+009F) as \uNNNN, and each byte that is not
// part of well-formed UTF-8 as \xNN. Everything else, backslashes included,
// stays as it is.
std::string PrintableText(std::string_view text);

}  // namespace tidewren::common
