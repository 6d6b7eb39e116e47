/*
 * Asks Windows for the message text, trims its ending and falls back to the code's number when
 * nothing is left.
 */
#include "common/system_error_text.h"

#include <windows.h>

namespace tidewren::common {

std::string SystemErrorText(unsigned code) {
  char* buffer = nullptr;
  const DWORD length =
      FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
  std::string text = length > 0 && buffer != nullptr ? std::string(buffer, length) : std::string();
  // FormatMessageA allocated this buffer itself, so LocalFree must release it, after the copy is
  // made.
  LocalFree(buffer);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.')) {
    text.pop_back();
  }
  return text.empty() ? "system error " + std::to_string(code) : text;
}

}  // namespace tidewren::common
