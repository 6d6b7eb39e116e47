// The window-state saver: takes over the window's create, show and close
// events to restore and save the window's place and size in a section of the
// settings store, and calls the window's own restore and save handlers for
// the rest of its values.
//
// Place and size are the window's normal geometry as Qt gives it (the client
// area's left, top, width and height), so that what is saved is exactly what
// is restored, whatever frame the window manager adds.
#pragma once

#include <QObject>
#include <QRect>
#include <QString>
#include <functional>

class QWidget;

namespace tidewren::app {

class SettingsStore;

class FormStateSaver final : public QObject {
  Q_OBJECT

 public:
  using StateHandler = std::function<void(QObject* sender)>;

  // Watches the window's events from now on; stops when destroyed, saving nothing then.
  FormStateSaver(QWidget* window, SettingsStore* store, const QString& section);

  void SetOnRestoreState(StateHandler handler) { onRestore_ = std::move(handler); }
  void SetOnSaveState(StateHandler handler) { onSave_ = std::move(handler); }

  // The window's creation event: called once its construction code has run.
  void WindowCreated();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void RestoreState();
  // False when a value could not be written; the window then stays open.
  bool SaveState();
  // Sets the bounds, moved the least that puts the whole window on a screen
  // when it would not be there (a place saved on a larger or a gone monitor,
  // or the designed place on a small screen).
  void SetBounds(int left, int top, int width, int height);
  QRect KeptOnScreen(const QRect& bounds) const;

  QWidget* window_;
  SettingsStore* store_;
  QString section_;
  StateHandler onRestore_;
  StateHandler onSave_;
  bool restored_ = false;
  // A close failed to save: the next close lets the window go unsaved, or a
  // store that cannot be written would keep it open for good.
  bool saveFailed_ = false;
};

}  // namespace tidewren::app
