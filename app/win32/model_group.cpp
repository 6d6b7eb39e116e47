#include "app/win32/model_group.h"

#include "app/core/model_change.h"
#include "app/core/window_design.h"
#include "app/win32/child_window.h"
#include "app/win32/wide_text.h"

namespace tidewren::app::win32 {

ModelGroup::ModelGroup(HWND parent)
    // One group for the dialog manager: Tab enters it, the arrow keys move within it.
    : gekko_(CreateChild(parent, L"BUTTON", Wide(kGekkoCaption).c_str(), BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP,
                         kGekkoId)),
      vyper_(CreateChild(parent, L"BUTTON", Wide(kVyperCaption).c_str(), BS_AUTORADIOBUTTON, kVyperId)) {}

int ModelGroup::ItemIndex() const {
  if (SendMessageW(vyper_, BM_GETCHECK, 0, 0) == BST_CHECKED) return kVyperIndex;
  if (SendMessageW(gekko_, BM_GETCHECK, 0, 0) == BST_CHECKED) return kGekkoIndex;
  return kNothingSelected;
}

void ModelGroup::SetItemIndex(int index) {
  index = ClampModelIndex(index);
  SendMessageW(gekko_, BM_SETCHECK, index == kGekkoIndex ? BST_CHECKED : BST_UNCHECKED, 0);
  SendMessageW(vyper_, BM_SETCHECK, index == kVyperIndex ? BST_CHECKED : BST_UNCHECKED, 0);
  // The checked button is the group's tab stop (the buttons see to that);
  // with none checked, the first one is, so that Tab still reaches the group.
  if (index == kNothingSelected) SetWindowLongW(gekko_, GWL_STYLE, GetWindowLongW(gekko_, GWL_STYLE) | WS_TABSTOP);
}

}  // namespace tidewren::app::win32
