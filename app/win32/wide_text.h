// Texts between the core (UTF-8) and the Win32 API (UTF-16).
#pragma once

#include <string>

namespace tidewren::app::win32 {

std::wstring Wide(const std::string& utf8);
std::string Utf8(const std::wstring& wide);

}  // namespace tidewren::app::win32
