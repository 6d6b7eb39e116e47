#include "app/win32/message_loop.h"

namespace tidewren::app::win32 {

namespace {

// Alt+F4, which the default window procedure turns into the window's close.
bool IsCloseKey(const MSG& message) {
  return message.message == WM_SYSKEYDOWN && message.wParam == VK_F4 && (HIWORD(message.lParam) & KF_ALTDOWN) != 0;
}

}  // namespace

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
    if (IsCloseKey(message)) {
      // A close, not input to drop: made into the close the system makes of
      // it, which the window holds back until the procedure has ended, as it
      // holds back every close that comes meanwhile.
      if (const HWND root = GetAncestor(message.hwnd, GA_ROOT)) PostMessageW(root, WM_SYSCOMMAND, SC_CLOSE, 0);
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
