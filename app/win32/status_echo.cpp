/*
 * Writes prefixed lines to standard output when the environment asks for it, and otherwise does
 * nothing.
 */
#include "app/win32/status_echo.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace tidewren::app::win32 {

namespace {

bool Asked() {
  // The environment is read once, at the first call; later changes have no effect.
  static const bool asked = [] {
    const char* value = std::getenv("TIDEWREN_PRINT_STATUS");
    return value != nullptr && std::strcmp(value, "1") == 0;
  }();
  return asked;
}

void PrintLine(const std::string& line) {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return;
  const std::string text = line + "\n";
  DWORD written = 0;
  WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

}  // namespace

void EchoStatus(const std::string& text) {
  if (Asked()) PrintLine("status: " + text);
}

void EchoExplanation(const std::string& explanation) {
  if (!Asked() || explanation.empty()) return;
  std::size_t begin = 0;
  while (begin <= explanation.size()) {
    // Without a further line break, find gives npos and the minimum becomes the text's end. "a\nb"
    // prints "a", then "b", and `begin` becomes 4, past the size of 3.
    const std::size_t end = std::min(explanation.find('\n', begin), explanation.size());
    PrintLine("explanation: " + explanation.substr(begin, end - begin));
    begin = end + 1;
  }
}

}  // namespace tidewren::app::win32
