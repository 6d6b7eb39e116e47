// The screens as the window's place needs them: the monitors' work areas
// (without task bars), and the normal place of a window in screen
// coordinates (the system's window placement gives it relative to the work
// area, which differs when a task bar sits at the top or left).
#pragma once

#include <windows.h>

#include <vector>

#include "app/core/screen_fit.h"

namespace tidewren::app::win32 {

std::vector<ScreenRect> WorkAreas();

RECT NormalPlaceOnScreen(HWND window);

ScreenRect ToScreenRect(const RECT& rect);

}  // namespace tidewren::app::win32
