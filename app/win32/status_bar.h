// The status bar (StatusBar1): one simple text, repainted at once when set,
// and the explanation of a failure as its tooltip. The "&Details" button at
// its right end shows the explanation in a box, for the keyboard; without an
// explanation it is blank and disabled (no Alt+D, no tab stop).
#pragma once

#include <windows.h>

#include <string>

namespace tidewren::app::win32 {

class StatusBar final {
 public:
  explicit StatusBar(HWND parent);

  HWND Handle() const { return bar_; }
  HWND DetailsButton() const { return details_; }
  std::string SimpleText() const;
  // Sets the text and repaints the bar now, also when the text is the same.
  void SetSimpleText(const std::string& text);
  void SetExplanation(const std::string& explanation);
  // The details button's box: the status text and its explanation.
  void ShowDetails() const;

 private:
  HWND bar_;
  HWND details_;
  HWND tooltip_;
  std::wstring explanation_;
};

}  // namespace tidewren::app::win32
