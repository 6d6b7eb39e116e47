// The delay track bar (ComDelay): 1 to 12 with a tick at each step, 6 at
// first; not a tab stop.
#pragma once

#include <windows.h>

namespace tidewren::app::win32 {

class DelayBar final {
 public:
  explicit DelayBar(HWND parent);

  HWND Handle() const { return handle_; }
  int Position() const;
  // Clamped into 1 to 12.
  void SetPosition(int position);

 private:
  HWND handle_;
};

}  // namespace tidewren::app::win32
