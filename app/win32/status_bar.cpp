/*
 * Keeps the status text in the bar itself and the explanation in `explanation_`, which feeds both
 * the tooltip and the details box. SetExplanation switches tooltip and button together, so both
 * are off while the explanation is empty.
 */
#include "app/win32/status_bar.h"

#include <commctrl.h>

#include "app/core/window_design.h"
#include "app/win32/child_window.h"
#include "app/win32/wide_text.h"

namespace tidewren::app::win32 {

namespace {

constexpr int kTooltipWidth = 400;  // wraps the explanation's long lines; its own line breaks stay

HWND CreateTooltip(HWND parent, HWND bar) {
  const HWND tooltip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                                       CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, parent, nullptr,
                                       GetModuleHandleW(nullptr), nullptr);
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  // The tool is identified by the bar's window handle, and the tooltip subclasses the bar to see
  // its mouse messages without any relaying by the parent.
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = parent;
  tool.uId = reinterpret_cast<UINT_PTR>(bar);
  tool.lpszText = const_cast<wchar_t*>(L"");
  SendMessageW(tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  SendMessageW(tooltip, TTM_SETMAXTIPWIDTH, 0, kTooltipWidth);
  // Keeps the tip up for 30000 milliseconds, to leave time for reading a long explanation.
  SendMessageW(tooltip, TTM_SETDELAYTIME, TTDT_AUTOPOP, MAKELPARAM(30000, 0));
  return tooltip;
}

}  // namespace

// `bar_` is declared before `tooltip_`, so it exists by the time CreateTooltip uses it.
StatusBar::StatusBar(HWND parent)
    // Placed by the window's layout: no parent alignment, no size grip.
    : bar_(CreateChild(parent, STATUSCLASSNAMEW, L"", CCS_NORESIZE | CCS_NOPARENTALIGN | CCS_NODIVIDER, kStatusBarId)),
      details_(CreateChild(parent, L"BUTTON", L"", BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP | WS_DISABLED, kDetailsId)),
      tooltip_(CreateTooltip(parent, bar_)) {
  SendMessageW(bar_, SB_SIMPLE, TRUE, 0);
}

std::string StatusBar::SimpleText() const {
  const auto length = LOWORD(SendMessageW(bar_, SB_GETTEXTLENGTHW, SB_SIMPLEID, 0));
  // The control writes a terminator too: a text of 5 characters needs room for 6, and is then cut
  // back to 5.
  std::wstring text(length + 1u, L'\0');
  SendMessageW(bar_, SB_GETTEXTW, SB_SIMPLEID, reinterpret_cast<LPARAM>(text.data()));
  text.resize(length);
  return Utf8(text);
}

void StatusBar::SetSimpleText(const std::string& text) {
  SendMessageW(bar_, SB_SETTEXTW, SB_SIMPLEID, reinterpret_cast<LPARAM>(Wide(text).c_str()));
  InvalidateRect(bar_, nullptr, TRUE);
  // Paints without waiting for the message loop, so the text shows even if the caller goes on
  // working.
  UpdateWindow(bar_);
}

void StatusBar::SetExplanation(const std::string& explanation) {
  explanation_ = Wide(explanation);
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  // The parent and the bar's handle must match those given in CreateTooltip, or the tooltip does
  // not find the tool.
  tool.hwnd = GetParent(bar_);
  tool.uId = reinterpret_cast<UINT_PTR>(bar_);
  tool.lpszText = explanation_.data();
  SendMessageW(tooltip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
  SendMessageW(tooltip_, TTM_ACTIVATE, !explanation_.empty(), 0);
  const bool explained = !explanation_.empty();
  // Moves the focus on before the button is disabled; a disabled button that kept the focus would
  // leave the keyboard without a working target.
  if (!explained && GetFocus() == details_) SendMessageW(GetParent(bar_), WM_NEXTDLGCTL, 0, FALSE);
  SetWindowTextW(details_, explained ? Wide(kDetailsCaption).c_str() : L"");  // no caption, no Alt+D
  EnableWindow(details_, explained);
}

void StatusBar::ShowDetails() const {
  if (explanation_.empty()) return;
  const std::wstring text = Wide(SimpleText()) + L"\n\n" + explanation_;
  MessageBoxW(GetParent(bar_), text.c_str(), Wide(kApplicationTitle).c_str(), MB_OK | MB_ICONWARNING);
}

}  // namespace tidewren::app::win32
