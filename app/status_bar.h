// The status bar with one simple text panel. Setting the text repaints the
// bar at once, so each text is on the screen before the procedure's next
// stage begins.
#pragma once

#include <QStatusBar>
#include <QString>

namespace tidewren::app {

class StatusBar final : public QStatusBar {
  Q_OBJECT

 public:
  static constexpr int kHeight = 19;

  explicit StatusBar(QWidget* parent = nullptr);

  QString SimpleText() const { return currentMessage(); }
  // Replaces the text and repaints now, also when the text is unchanged.
  void SetSimpleText(const QString& text);
};

}  // namespace tidewren::app
