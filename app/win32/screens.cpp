/*
 * Asks the system for monitor and window rectangles and converts them to the core's form of left,
 * top, width and height.
 */
#include "app/win32/screens.h"

namespace tidewren::app::win32 {

namespace {

// `areas` carries the address of the vector in WorkAreas. A monitor that gives no information is
// skipped, and TRUE continues the enumeration.
BOOL CALLBACK AddWorkArea(HMONITOR monitor, HDC, RECT*, LPARAM areas) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (GetMonitorInfoW(monitor, &info)) {
    reinterpret_cast<std::vector<ScreenRect>*>(areas)->push_back(ToScreenRect(info.rcWork));
  }
  return TRUE;
}

}  // namespace

ScreenRect ToScreenRect(const RECT& rect) {
  return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

std::vector<ScreenRect> WorkAreas() {
  std::vector<ScreenRect> areas;
  EnumDisplayMonitors(nullptr, nullptr, AddWorkArea, reinterpret_cast<LPARAM>(&areas));
  return areas;
}

RECT NormalPlaceOnScreen(HWND window) {
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  GetWindowPlacement(window, &placement);
  RECT place = placement.rcNormalPosition;
  if (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) return place;  // in screen coordinates already
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (GetMonitorInfoW(MonitorFromRect(&place, MONITOR_DEFAULTTONEAREST), &info)) {
    // With a task bar 60 pixels wide at the left of a monitor starting at 0, the work area starts
    // at 60, so the place moves right by 60.
    OffsetRect(&place, info.rcWork.left - info.rcMonitor.left, info.rcWork.top - info.rcMonitor.top);
  }
  return place;
}

}  // namespace tidewren::app::win32
