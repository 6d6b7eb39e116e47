/*
 * Converts the UTF-8 message and title to UTF-16 for a modal box that returns once dismissed.
 */
#include "app/win32/error_box.h"

#include "app/core/window_design.h"
#include "app/win32/wide_text.h"

namespace tidewren::app::win32 {

void ShowErrorBox(HWND owner, const std::string& message) {
  MessageBoxW(owner, Wide(message).c_str(), Wide(kApplicationTitle).c_str(), MB_OK | MB_ICONERROR);
}

}  // namespace tidewren::app::win32
