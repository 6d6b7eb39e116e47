#include <windows.h>

#include "app/core/status_echo.h"

namespace tidewren::app {

// A program of the GUI subsystem may have no C runtime stdout connected to
// the handle it inherited: the handle itself is written.
bool WriteStandardOutputLine(const std::string& line) {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return false;
  const std::string text = line + "\n";
  DWORD written = 0;
  return WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) && written == text.size();
}

}  // namespace tidewren::app
