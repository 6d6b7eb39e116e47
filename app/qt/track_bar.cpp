#include "app/qt/track_bar.h"

#include <algorithm>

namespace tidewren::app {

TrackBar::TrackBar(int minimum, int maximum, int position, QWidget* parent)
    : QSlider(Qt::Horizontal, parent) {
  setRange(minimum, maximum);
  setSingleStep(1);
  setPageStep(1);
  setTickInterval(1);
  setTickPosition(QSlider::TicksBelow);
  SetPosition(position);
}

void TrackBar::SetPosition(int position) { setValue(std::clamp(position, minimum(), maximum())); }

}  // namespace tidewren::app
