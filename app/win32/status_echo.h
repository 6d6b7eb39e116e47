// With TIDEWREN_PRINT_STATUS=1 in the environment, every status text is also
// written to standard output as a line "status: TEXT", and every line of a
// failure's explanation as "explanation: LINE", so that a test can follow
// the stages while it drives the window by keystrokes.
#pragma once

#include <string>

namespace tidewren::app::win32 {

void EchoStatus(const std::string& text);
void EchoExplanation(const std::string& explanation);

}  // namespace tidewren::app::win32
