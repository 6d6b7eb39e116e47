#include "status_bar.h"

namespace tidewren::app {

StatusBar::StatusBar(QWidget* parent) : QStatusBar(parent) {
  setSizeGripEnabled(false);
  setFixedHeight(kHeight);
}

void StatusBar::SetSimpleText(const QString& text) {
  showMessage(text);
  repaint();
}

}  // namespace tidewren::app
