// Where a window goes so that the whole of it is on a screen: the place it
// asks for when that fits on one of the screens' available areas, else the
// nearest place that does, on the screen that needs the shortest move (as a
// restored window geometry is kept on screen). Free of any toolkit.
#pragma once

#include <vector>

namespace tidewren::app {

struct ScreenRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;

  friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

// `window` is the whole window, frame included; `screens` their available
// areas (without panels and docks). A window larger than a screen is put at
// that screen's left and top edges, so that its title bar stays reachable.
// Without screens the window is left where it is.
ScreenRect FitOnScreens(const ScreenRect& window, const std::vector<ScreenRect>& screens);

}  // namespace tidewren::app
