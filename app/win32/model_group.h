// The model group (CompSelect): "Gekko" (index 0) and "Vyper" (index 1) as
// two radio buttons side by side, inside the frame " Convert to:  " that the
// window draws around them; index -1 when neither is chosen.
#pragma once

#include <windows.h>

namespace tidewren::app::win32 {

class ModelGroup final {
 public:
  explicit ModelGroup(HWND parent);

  HWND Gekko() const { return gekko_; }
  HWND Vyper() const { return vyper_; }
  int ItemIndex() const;
  // Clamped into -1 to 1.
  void SetItemIndex(int index);

 private:
  HWND gekko_;
  HWND vyper_;
};

}  // namespace tidewren::app::win32
