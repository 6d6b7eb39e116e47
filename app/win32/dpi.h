// The window's dots per inch, for a process that is per-monitor aware: the
// calls of Windows 10 1607 and later, looked up at run time, with the older
// system-wide figures where they are missing (older Windows, some Wine).
#pragma once

#include <windows.h>

namespace tidewren::app::win32 {

inline constexpr int kDesignDpi = 96;

// Per-monitor awareness (version 2, else version 1, else system-wide) when
// the manifest has not set it already.
void BecomeDpiAware();

int DpiOf(HWND window);

// A length of the design (at 96 dpi) at `dpi`.
int Scaled(int designPixels, int dpi);

// The outer size of a window with this style around a client area.
SIZE OuterSize(SIZE client, DWORD style, DWORD exStyle, int dpi);

// The system's message font for `dpi`.
LOGFONTW MessageFont(int dpi);

}  // namespace tidewren::app::win32
