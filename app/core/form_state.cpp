#include "app/core/form_state.h"

#include "app/core/settings_store.h"
#include "app/core/window_design.h"

namespace tidewren::app {

FormStateSaver::FormStateSaver(SettingsStore& store, std::string section, FormStateWindow& window)
    : store_(store), section_(std::move(section)), window_(window) {}

void FormStateSaver::WindowCreated() {
  try {
    if (store_.ReadFlag(section_, kSavedValue, false)) window_.KeepRestoredPlace();
  } catch (const SettingsError& error) {
    window_.ShowErrorBox(error.what());
  }
}

void FormStateSaver::WindowShown() {
  if (restored_) return;
  restored_ = true;
  RestoreState();
}

bool FormStateSaver::WindowClosing() {
  if (saveFailed_ || SaveState()) return true;
  saveFailed_ = true;
  return false;
}

void FormStateSaver::RestoreState() {
  try {
    // The frame is fixed: the window keeps the size it was built with (the
    // design at its screen's scale) and only its place is restored. The saved
    // size is still read, so that an unreadable one fails as any value does,
    // but not used: a 0 x 0 sliver, or a size that covers the screen with the
    // controls in a corner, would otherwise come back and be saved again.
    WindowBounds bounds = window_.CurrentBounds();
    bounds.left = store_.ReadNumber(section_, kLeftValue, bounds.left);
    bounds.top = store_.ReadNumber(section_, kTopValue, bounds.top);
    store_.ReadNumber(section_, kWidthValue, bounds.width);
    store_.ReadNumber(section_, kHeightValue, bounds.height);
    window_.SetBounds(bounds);
    if (store_.ReadFlag(section_, kMaximizedValue, false)) window_.Maximize();
    if (onRestore_) onRestore_();
  } catch (const SettingsError& error) {
    window_.ShowErrorBox(error.what());
  }
}

bool FormStateSaver::SaveState() {
  const bool maximized = window_.IsMaximized();
  const WindowBounds normal = window_.NormalBounds();
  try {
    store_.WriteFlag(section_, kMaximizedValue, maximized);
    store_.WriteNumber(section_, kLeftValue, normal.left);
    store_.WriteNumber(section_, kTopValue, normal.top);
    store_.WriteNumber(section_, kWidthValue, normal.width);
    store_.WriteNumber(section_, kHeightValue, normal.height);
    store_.WriteFlag(section_, kSavedValue, true);
    if (onSave_) onSave_();
    return true;
  } catch (const SettingsError& error) {
    window_.ShowErrorBox(std::string(error.what()) + kCloseAgainAdvice);
    return false;
  }
}

}  // namespace tidewren::app
