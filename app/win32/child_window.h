// Creating the window's child controls, and the identifiers that their
// notifications carry.
#pragma once

#include <windows.h>

namespace tidewren::app::win32 {

enum ControlId : int {
  kExitId = 100,
  kExecuteId,
  kGekkoId,
  kVyperId,
  kPortListId,
  kDelayBarId,
  kStatusBarId,
  kDetailsId,
  kMakerPaneId,
  kVersionPaneId,
  kPortGroupId,
  kDelayGroupId,
  kModelGroupId,
};

// A visible child of `parent` (placed later, by the layout).
HWND CreateChild(HWND parent, const wchar_t* className, const wchar_t* text, DWORD style, ControlId id);

}  // namespace tidewren::app::win32
