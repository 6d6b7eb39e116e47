// The window's two fonts at a given dpi: "MS Sans Serif" 11 pixels high for
// every control (the system's message font, at the same height, where that
// family is missing), and the same family bold, 24 pixels high, for "Do It".
#pragma once

#include <windows.h>

namespace tidewren::app::win32 {

class WindowFonts final {
 public:
  explicit WindowFonts(int dpi);
  ~WindowFonts();
  WindowFonts(const WindowFonts&) = delete;
  WindowFonts& operator=(const WindowFonts&) = delete;

  HFONT Normal() const { return normal_; }
  HFONT Execute() const { return execute_; }

 private:
  HFONT normal_ = nullptr;
  HFONT execute_ = nullptr;
};

}  // namespace tidewren::app::win32
