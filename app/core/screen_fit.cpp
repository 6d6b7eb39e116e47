/*
 * Moves a window onto a screen without resizing it. FitOnScreens returns the place asked for when
 * a single screen contains it; otherwise it tries the window on each screen of positive size and
 * keeps the shortest move. A window straddling two screens is thus moved onto one of them.
 */
#include "app/core/screen_fit.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace tidewren::app {

namespace {

bool Contains(const ScreenRect& screen, const ScreenRect& window) {
  return window.left >= screen.left && window.top >= screen.top &&
         window.left + window.width <= screen.left + screen.width &&
         window.top + window.height <= screen.top + screen.height;
}

// The start of a span of `length` moved the least into [from, from + room);
// a span longer than the room starts where the room does.
int Clamp(int start, int length, int from, int room) {
  if (length >= room) return from;
  // A window 300 wide at 1800, on a screen from 0 to 1920, starts at 1620. The test above keeps
  // the upper bound from falling below the lower, which std::clamp does not allow.
  return std::clamp(start, from, from + room - length);
}

ScreenRect MovedOnto(const ScreenRect& screen, ScreenRect window) {
  window.left = Clamp(window.left, window.width, screen.left, screen.width);
  window.top = Clamp(window.top, window.height, screen.top, screen.height);
  return window;
}

// Widened before subtracting, so that coordinates far apart do not overflow int.
long long Distance(const ScreenRect& from, const ScreenRect& to) {
  return std::llabs(static_cast<long long>(to.left) - from.left) +
         std::llabs(static_cast<long long>(to.top) - from.top);
}

}  // namespace

ScreenRect FitOnScreens(const ScreenRect& window, const std::vector<ScreenRect>& screens) {
  for (const ScreenRect& screen : screens) {
    if (Contains(screen, window)) return window;
  }
  ScreenRect best = window;
  long long bestDistance = std::numeric_limits<long long>::max();
  for (const ScreenRect& screen : screens) {
    if (screen.width <= 0 || screen.height <= 0) continue;
    const ScreenRect moved = MovedOnto(screen, window);
    const long long distance = Distance(window, moved);
    // On a tie the earlier screen stays.
    if (distance < bestDistance) {
      best = moved;
      bestDistance = distance;
    }
  }
  return best;
}

}  // namespace tidewren::app
