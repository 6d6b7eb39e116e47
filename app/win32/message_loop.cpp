#include "app/win32/message_loop.h"

namespace tidewren::app::win32 {

bool IsUserInput(UINT message) {
  return (message >= WM_KEYFIRST && message <= WM_KEYLAST) || (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
         (message >= WM_NCMOUSEMOVE && message <= WM_NCXBUTTONDBLCLK) || message == WM_NCMOUSEHOVER ||
         message == WM_NCMOUSELEAVE || message == WM_MOUSEHOVER || message == WM_MOUSELEAVE || message == WM_INPUT;
}

void WindowProcedureLoop::Wake() { PostMessageW(window_, kServeMessage, 0, 0); }

void WindowProcedureLoop::RunWithoutInput(const std::function<bool()>& finished) {
  bool quit = false;
  WPARAM quitCode = 0;
  MSG message;
  while (!finished()) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == -1) break;
    if (got == 0) {  // kept for the program's own loop
      quit = true;
      quitCode = message.wParam;
      continue;
    }
    if (IsUserInput(message.message)) continue;
    DispatchMessageW(&message);
  }
  if (quit) PostQuitMessage(static_cast<int>(quitCode));
}

int RunMessageLoop(HWND dialog) {
  MSG message;
  BOOL got;
  while ((got = GetMessageW(&message, nullptr, 0, 0)) != 0) {
    if (got == -1) return 1;
    if (IsWindow(dialog) && IsDialogMessageW(dialog, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}

}  // namespace tidewren::app::win32
