/*
 * Fills a drop-down list and keeps the same names, in the same order, in `names_`, so that the
 * control's index serves as an index into the vector. Sorting therefore comes before the names are
 * added.
 */
#include "app/win32/port_list.h"

#include <commctrl.h>

#include "app/win32/child_window.h"
#include "app/win32/wide_text.h"

namespace tidewren::app::win32 {

PortList::PortList(HWND parent, PortNames names)
    : handle_(CreateChild(parent, WC_COMBOBOXW, L"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP,
                          kPortListId)),
      names_(std::move(names)) {
  SortWithoutCase(names_);  // not CBS_SORT: the list's order is the core's
  for (const std::string& name : names_) {
    SendMessageW(handle_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(name).c_str()));
  }
  if (!names_.empty()) SendMessageW(handle_, CB_SETCURSEL, 0, 0);
}

std::string PortList::Text() const {
  const LRESULT index = SendMessageW(handle_, CB_GETCURSEL, 0, 0);
  // CB_GETCURSEL gives CB_ERR, which is -1, when nothing is selected; the sign test must precede
  // the unsigned cast.
  if (index < 0 || static_cast<std::size_t>(index) >= names_.size()) return {};
  return names_[static_cast<std::size_t>(index)];
}

void PortList::SetText(const std::string& text) {
  if (const auto index = FindWithoutCase(names_, text)) {
    SendMessageW(handle_, CB_SETCURSEL, static_cast<WPARAM>(*index), 0);
  }
}

}  // namespace tidewren::app::win32
