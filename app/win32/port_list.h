// The port list (ComSelect): a drop-down list of the machine's serial ports,
// filled once, sorted without regard to case, the first name selected.
#pragma once

#include <windows.h>

#include <string>

#include "app/core/port_names.h"

namespace tidewren::app::win32 {

class PortList final {
 public:
  // A tab stop that starts a group of its own.
  PortList(HWND parent, PortNames names);

  HWND Handle() const { return handle_; }
  // The selected name; the empty text when nothing is selected.
  std::string Text() const;
  // Selects the listed name equal to `text` without regard to case; a text
  // the list lacks leaves the selection as it is.
  void SetText(const std::string& text);

 private:
  HWND handle_;
  PortNames names_;
};

}  // namespace tidewren::app::win32
