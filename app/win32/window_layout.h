// Where each control sits in the client area, designed at 96 dpi (a client
// area of 298 x 223 pixels) and scaled for the window's dpi: the version
// panes along the top, the port group (the port list above the delay group)
// and the model group on the left, "Do It" with "&Exit" below it on the
// right, the status bar along the bottom with the details button at its end.
#pragma once

#include <windows.h>

namespace tidewren::app::win32 {

enum class Place {
  kMakerPane,
  kVersionPane,
  kPortGroup,
  kPortList,  // its height includes the dropped-down list
  kDelayGroup,
  kDelayBar,
  kModelGroup,
  kGekko,
  kVyper,
  kExecute,
  kExit,
  kStatusBar,
  kDetails,
};

RECT PlaceOf(Place place, int dpi);

}  // namespace tidewren::app::win32
