#include "app/win32/delay_bar.h"

#include <commctrl.h>

#include "app/core/model_change.h"
#include "app/core/window_design.h"
#include "app/win32/child_window.h"

namespace tidewren::app::win32 {

DelayBar::DelayBar(HWND parent)
    : handle_(CreateChild(parent, TRACKBAR_CLASSW, L"", TBS_HORZ | TBS_BOTTOM | TBS_AUTOTICKS, kDelayBarId)) {
  SendMessageW(handle_, TBM_SETRANGEMIN, FALSE, kDelayMin);
  SendMessageW(handle_, TBM_SETRANGEMAX, FALSE, kDelayMax);
  SendMessageW(handle_, TBM_SETTICFREQ, 1, 0);
  SendMessageW(handle_, TBM_SETPAGESIZE, 0, 1);
  SetPosition(kDelayDefault);
}

int DelayBar::Position() const { return static_cast<int>(SendMessageW(handle_, TBM_GETPOS, 0, 0)); }

void DelayBar::SetPosition(int position) { SendMessageW(handle_, TBM_SETPOS, TRUE, ClampDelay(position)); }

}  // namespace tidewren::app::win32
