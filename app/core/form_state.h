// The window-state saver's rules, free of any toolkit: what is read when the
// window is created and first shown, what is written when it closes, in which
// order, and what a failure of the store does. The face (Qt, Win32) turns the
// window's events into calls of WindowCreated, WindowShown and WindowClosing
// and supplies what the rules need of the window through FormStateWindow.
//
// Place and size are the window's normal (not maximised) bounds in the
// face's own terms, so that the place saved is exactly the place restored.
// The size is saved as the window has it, but a start restores only the
// place: the frame is fixed, and the window keeps the size it was built with.
#pragma once

#include <functional>
#include <string>

#include "app/core/screen_fit.h"

namespace tidewren::app {

class SettingsStore;

// A window's place and size, in the face's own terms.
using WindowBounds = ScreenRect;

// What the saver needs of the window; called on the window's thread.
class FormStateWindow {
 public:
  virtual ~FormStateWindow() = default;
  // The saved place must not be overridden by the system's own placement.
  virtual void KeepRestoredPlace() = 0;
  virtual WindowBounds CurrentBounds() = 0;
  // Sets the bounds in one step (the size is the current one); the face
  // keeps the whole window on a screen (app/core/screen_fit.h).
  virtual void SetBounds(const WindowBounds& bounds) = 0;
  virtual void Maximize() = 0;
  virtual bool IsMaximized() = 0;
  // The normal place, also while maximised or minimised.
  virtual WindowBounds NormalBounds() = 0;
  virtual void ShowErrorBox(const std::string& message) = 0;
};

class FormStateSaver {
 public:
  // The window's own handlers, for the rest of its values; a SettingsError
  // they throw is handled as the saver's own.
  using StateHandler = std::function<void()>;

  FormStateSaver(SettingsStore& store, std::string section, FormStateWindow& window);

  void SetOnRestoreState(StateHandler handler) { onRestore_ = std::move(handler); }
  void SetOnSaveState(StateHandler handler) { onSave_ = std::move(handler); }

  // After the window's construction code has run.
  void WindowCreated();
  // Every show; restores only at the first.
  void WindowShown();
  // The window's close: true when it may close. False when a value could not
  // be written (the error box has said so): the window stays open, and the
  // next close lets it go unsaved, or a store that cannot be written would
  // keep it open for good.
  bool WindowClosing();

  static constexpr char kCloseAgainAdvice[] = "\n\nClose the window again to close it without saving.";

 private:
  void RestoreState();
  bool SaveState();

  SettingsStore& store_;
  std::string section_;
  FormStateWindow& window_;
  StateHandler onRestore_;
  StateHandler onSave_;
  bool restored_ = false;
  bool saveFailed_ = false;
};

}  // namespace tidewren::app
