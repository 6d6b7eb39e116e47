// The Qt face of the window-state saver: takes over the window's show and
// close events for the core's saver (app/core/form_state.h) and gives it the
// window's place and size.
//
// Place and size are the window's normal geometry as Qt gives it (the client
// area's left, top, width and height), so that what is saved is exactly what
// is restored, whatever frame the window manager adds.
#pragma once

#include <QObject>
#include <QRect>

#include "app/core/form_state.h"

class QWidget;

namespace tidewren::app {

class QtFormStateWindow final : public QObject, public FormStateWindow {
 public:
  // Watches the window's events from now on for a saver of its own, which
  // keeps the values in the store's section; stops when destroyed, saving
  // nothing then.
  QtFormStateWindow(QWidget* window, SettingsStore& store, const std::string& section);

  FormStateSaver& Saver() { return saver_; }

  void KeepRestoredPlace() override;
  WindowBounds CurrentBounds() override;
  void SetBounds(const WindowBounds& bounds) override;
  void Maximize() override;
  bool IsMaximized() override;
  WindowBounds NormalBounds() override;
  void ShowErrorBox(const std::string& message) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Moved the least that puts the whole window on a screen when it would not
  // be there (a place saved on a larger or a gone monitor, or the designed
  // place on a small screen).
  QRect KeptOnScreen(const QRect& bounds) const;

  QWidget* window_;
  FormStateSaver saver_;
};

}  // namespace tidewren::app
