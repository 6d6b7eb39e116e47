/*
 * Looks up a control's rectangle in design pixels and scales its edges to the requested dpi.
 * Positions derive from the client size and a common margin, so a changed constant moves the
 * controls that depend on it.
 */
#include "app/win32/window_layout.h"

#include "app/core/window_design.h"
#include "app/win32/dpi.h"

namespace tidewren::app::win32 {

namespace {

struct DesignRect {
  int left;
  int top;
  int width;
  int height;
};

constexpr int kMargin = 6;
constexpr int kDetailsWidth = 52;
constexpr int kStatusTop = kClientHeight - kStatusBarHeight;
constexpr int kRightColumn = kClientWidth - kMargin - kExecuteWidth;
// Two margins are taken off, one left of the column and one between the columns.
constexpr int kLeftWidth = kRightColumn - 2 * kMargin;

DesignRect DesignOf(Place place) {
  switch (place) {
    case Place::kMakerPane: return {kMargin, 3, kLeftWidth, 13};  // narrowed to its text when created
    case Place::kVersionPane: return {kRightColumn, 3, kExecuteWidth, 13};
    case Place::kPortGroup: return {kMargin, 20, kLeftWidth, 112};
    case Place::kPortList: return {kMargin + 8, 38, kLeftWidth - 16, 160};
    case Place::kDelayGroup: return {kMargin + 8, 64, kLeftWidth - 16, 60};
    case Place::kDelayBar: return {kMargin + 12, 80, kLeftWidth - 24, 38};
    case Place::kModelGroup: return {kMargin, 137, kLeftWidth, 42};
    case Place::kGekko: return {kMargin + 12, 155, 66, 17};
    case Place::kVyper: return {kMargin + 12 + kLeftWidth / 2, 155, 66, 17};
    case Place::kExecute: return {kRightColumn, 25, kExecuteWidth, kExecuteHeight};
    case Place::kExit: return {kRightColumn + 15, 152, kExecuteWidth - 30, 25};
    case Place::kStatusBar: return {0, kStatusTop, kClientWidth - kDetailsWidth, kStatusBarHeight};
    // One pixel lower and two pixels less high than the status bar, which leaves a pixel free
    // above and below.
    case Place::kDetails: return {kClientWidth - kDetailsWidth, kStatusTop + 1, kDetailsWidth, kStatusBarHeight - 2};
  }
  return {};
}

}  // namespace

RECT PlaceOf(Place place, int dpi) {
  const DesignRect d = DesignOf(place);
  const int left = Scaled(d.left, dpi);
  const int top = Scaled(d.top, dpi);
  // Edges are scaled, not widths, so neighbours stay joined: the status bar ends at 298 - 52 =
  // 246, where the details button begins, and both scale that same number.
  return {left, top, Scaled(d.left + d.width, dpi), Scaled(d.top + d.height, dpi)};
}

}  // namespace tidewren::app::win32
