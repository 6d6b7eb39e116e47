// The program's error box: the message under the application title.
#pragma once

#include <windows.h>

#include <string>

namespace tidewren::app::win32 {

void ShowErrorBox(HWND owner, const std::string& message);

}  // namespace tidewren::app::win32
