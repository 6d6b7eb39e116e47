#include "app/win32/child_window.h"

namespace tidewren::app::win32 {

HWND CreateChild(HWND parent, const wchar_t* className, const wchar_t* text, DWORD style, ControlId id) {
  return CreateWindowExW(0, className, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
}

}  // namespace tidewren::app::win32
