// The status bar with one simple text panel. Setting the text repaints the
// bar at once, so each text is on the screen before the procedure's next
// stage begins.
//
// After a failure the bar can carry an explanation (the system's message and
// what to try): it is the bar's tool tip, and the button at the bar's right
// end, blank and disabled otherwise, reads "Details" and shows it in a message
// box, reachable without a mouse (Alt+D, or Tab to the button and Enter or
// Space).
#pragma once

#include <QStatusBar>
#include <QString>

#include "app/core/window_design.h"

class QPushButton;

namespace tidewren::app {

class StatusBar final : public QStatusBar {
  Q_OBJECT

 public:
  static constexpr int kHeight = kStatusBarHeight;

  explicit StatusBar(QWidget* parent = nullptr);

  QString SimpleText() const { return currentMessage(); }
  // Replaces the text and repaints now, also when the text is unchanged.
  void SetSimpleText(const QString& text);

  // Sets the explanation of the text shown; an empty one removes it and blanks the button.
  void SetExplanation(const QString& explanation);
  QPushButton* DetailsButton() const { return details_; }

 private:
  void ShowDetails();

  QPushButton* details_;
};

}  // namespace tidewren::app
