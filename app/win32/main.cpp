// Tidewren: start-up. Sets up the common controls, creates the main window
// and runs until it is closed. An exception that escapes is shown in the
// error box; the program then ends.
#include <windows.h>

#include <commctrl.h>

#include <exception>

#include "app/win32/Unit1.h"
#include "app/win32/dpi.h"
#include "app/win32/error_box.h"
#include "app/win32/message_loop.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
  using namespace tidewren::app::win32;
  BecomeDpiAware();
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_BAR_CLASSES | ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  try {
    TMain window(instance);
    window.Show(showCommand);
    RunMessageLoop(window.Handle());
  } catch (const std::exception& error) {
    ShowErrorBox(nullptr, error.what());
  } catch (...) {
    ShowErrorBox(nullptr, "");
  }
  return 0;
}
