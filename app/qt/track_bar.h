// A horizontal track bar whose position is clamped into its range.
#pragma once

#include <QSlider>

namespace tidewren::app {

class TrackBar final : public QSlider {
  Q_OBJECT

 public:
  TrackBar(int minimum, int maximum, int position, QWidget* parent = nullptr);

  int Position() const { return value(); }
  void SetPosition(int position);
};

}  // namespace tidewren::app
