#include "app/qt/form_state.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <vector>

#include "app/core/screen_fit.h"
#include "app/qt/error_box.h"

namespace tidewren::app {

namespace {

WindowBounds BoundsOf(const QRect& rect) { return {rect.x(), rect.y(), rect.width(), rect.height()}; }

}  // namespace

QtFormStateWindow::QtFormStateWindow(QWidget* window, SettingsStore& store, const std::string& section)
    : QObject(window), window_(window), saver_(store, section, *this) {
  window_->installEventFilter(this);
}

bool QtFormStateWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched != window_) return false;
  if (event->type() == QEvent::Show) {
    saver_.WindowShown();
  } else if (event->type() == QEvent::Close && !saver_.WindowClosing()) {
    event->ignore();
    return true;
  }
  return false;
}

void QtFormStateWindow::KeepRestoredPlace() { window_->setAttribute(Qt::WA_Moved); }

WindowBounds QtFormStateWindow::CurrentBounds() { return BoundsOf(window_->geometry()); }

void QtFormStateWindow::SetBounds(const WindowBounds& bounds) {
  window_->setGeometry(KeptOnScreen(QRect(bounds.left, bounds.top, bounds.width, bounds.height)));
}

void QtFormStateWindow::Maximize() { window_->setWindowState(window_->windowState() | Qt::WindowMaximized); }

bool QtFormStateWindow::IsMaximized() { return window_->isMaximized(); }

WindowBounds QtFormStateWindow::NormalBounds() { return BoundsOf(window_->normalGeometry()); }

void QtFormStateWindow::ShowErrorBox(const std::string& message) {
  tidewren::app::ShowErrorBox(QString::fromStdString(message));
}

QRect QtFormStateWindow::KeptOnScreen(const QRect& bounds) const {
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
  return bounds.translated(fitted.left - outer.x(), fitted.top - outer.y());
}

}  // namespace tidewren::app
