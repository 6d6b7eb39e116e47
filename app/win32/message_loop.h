// The window's message loops: the program's own, with the dialog manager's
// keyboard handling (Tab, arrow keys, Alt+letter), and the one the procedure
// runner turns while "Do It" works, which paints and answers the system but
// drops the user's keyboard and mouse input, all but Alt+F4: that is the
// window's close, held back until the procedure has ended.
#pragma once

#include <windows.h>

#include "app/core/procedure_runner.h"

namespace tidewren::app::win32 {

// Posted to the window to make it serve the procedure runner.
inline constexpr UINT kServeMessage = WM_APP + 1;

class WindowProcedureLoop final : public ProcedureLoop {
 public:
  explicit WindowProcedureLoop(HWND window) : window_(window) {}

  void Wake() override;
  void RunWithoutInput(const std::function<bool()>& finished) override;

 private:
  HWND window_;
};

// Runs until WM_QUIT; returns its exit code.
int RunMessageLoop(HWND dialog);

// True for keyboard and mouse input, in the client area and outside it.
bool IsUserInput(UINT message);

}  // namespace tidewren::app::win32
