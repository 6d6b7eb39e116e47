/*
 * Keeps a window's place, size and maximized state across runs by filtering its events. The first
 * Show restores them from the store, and Close saves them before the window goes. Restored bounds
 * pass through SetBounds and KeptOnScreen, which adds the frame and asks FitOnScreens for a place.
 * A settings error is shown in a box, and a failed save holds back the first close.
 */
#include "form_state.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <vector>

#include "error_box.h"
#include "screen_fit.h"
#include "settings_store.h"

namespace tidewren::app {

FormStateSaver::FormStateSaver(QWidget* window, SettingsStore* store, const QString& section)
    : QObject(window), window_(window), store_(store), section_(section) {
  window_->installEventFilter(this);
}

void FormStateSaver::WindowCreated() {
  try {
    // A saved place must not be overridden by the system's own placement.
    if (store_->ReadFlag(section_, QStringLiteral("Saved"), false)) window_->setAttribute(Qt::WA_Moved);
  } catch (const SettingsError& error) {
    ShowErrorBox(QString::fromStdString(error.what()));
  }
}

bool FormStateSaver::eventFilter(QObject* watched, QEvent* event) {
  if (watched != window_) return false;
  if (event->type() == QEvent::Show && !restored_) {
    // Set before restoring, so that a Show raised on the way does not restore again.
    restored_ = true;
    RestoreState();
  } else if (event->type() == QEvent::Close && !saveFailed_ && !SaveState()) {
    // The close is swallowed once. On the next one saveFailed_ skips SaveState, so a store that
    // cannot be written does not keep the window open for good.
    saveFailed_ = true;
    event->ignore();
    return true;
  }
  return false;
}

void FormStateSaver::RestoreState() {
  try {
    const QRect current = window_->geometry();
    const int left = store_->ReadNumber(section_, QStringLiteral("Left"), current.x());
    const int top = store_->ReadNumber(section_, QStringLiteral("Top"), current.y());
    const int width = store_->ReadNumber(section_, QStringLiteral("Width"), current.width());
    const int height = store_->ReadNumber(section_, QStringLiteral("Height"), current.height());
    // The bounds go first, so that they are the ones the window returns to from maximized.
    SetBounds(left, top, width, height);
    if (store_->ReadFlag(section_, QStringLiteral("Maximized"), false)) {
      window_->setWindowState(window_->windowState() | Qt::WindowMaximized);
    }
    if (onRestore_) onRestore_(this);
  } catch (const SettingsError& error) {
    ShowErrorBox(QString::fromStdString(error.what()));
  }
}

bool FormStateSaver::SaveState() {
  const bool maximized = window_->isMaximized();
  // For a maximized window these are the bounds it returns to, not the screen-filling ones.
  const QRect normal = window_->normalGeometry();
  try {
    store_->WriteFlag(section_, QStringLiteral("Maximized"), maximized);
    store_->WriteNumber(section_, QStringLiteral("Left"), normal.x());
    store_->WriteNumber(section_, QStringLiteral("Top"), normal.y());
    store_->WriteNumber(section_, QStringLiteral("Width"), normal.width());
    store_->WriteNumber(section_, QStringLiteral("Height"), normal.height());
    // Written last, so that a first save failing halfway does not leave the place marked as saved.
    store_->WriteFlag(section_, QStringLiteral("Saved"), true);
    if (onSave_) onSave_(this);
    return true;
  } catch (const SettingsError& error) {
    ShowErrorBox(QString::fromStdString(error.what()) +
                 QStringLiteral("\n\nClose the window again to close it without saving."));
    return false;
  }
}

void FormStateSaver::SetBounds(int left, int top, int width, int height) {
  // A window of fixed size keeps a fixed size: the restored one.
  if (window_->minimumSize() == window_->maximumSize()) window_->setFixedSize(width, height);
  // A fixed size limits what setGeometry can set, so it has to be changed before this call.
  window_->setGeometry(KeptOnScreen(QRect(left, top, width, height)));
}

QRect FormStateSaver::KeptOnScreen(const QRect& bounds) const {
  // The frame is known once the window manager has framed the window; until
  // then the window counts as its client area alone.
  const QRect frame = window_->frameGeometry();
  const QRect client = window_->geometry();
  const QMargins margins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                         frame.bottom() - client.bottom());
  const QRect outer = bounds.marginsAdded(margins);
  std::vector<ScreenRect> screens;
  for (const QScreen* screen : QGuiApplication::screens()) {
    const QRect area = screen->availableGeometry();
    screens.push_back({area.x(), area.y(), area.width(), area.height()});
  }
  const ScreenRect fitted = FitOnScreens({outer.x(), outer.y(), outer.width(), outer.height()}, screens);
  // Only the shift is applied, so the client size stays. With side borders of 8, a client 300 wide
  // at 1808 has its frame at 1800, 316 wide; on a screen from 0 to 1920 the frame moves to 1604
  // and the client to 1612.
  return bounds.translated(fitted.left - outer.x(), fitted.top - outer.y());
}

}  // namespace tidewren::app
