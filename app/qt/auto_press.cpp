#include "app/qt/auto_press.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "app/core/status_echo.h"
#include "app/qt/Unit1.h"
#include "app/qt/error_box.h"

namespace tidewren::app {

namespace {

// Lets the window be mapped and painted before it is pressed or pictured.
constexpr int kSettleMs = 400;

void SaveScreenshot(TMain& window, const QString& path) {
  QScreen* screen = window.screen();
  const QPixmap picture = screen != nullptr ? screen->grabWindow(window.winId()) : QPixmap();
  if (picture.isNull() || !picture.save(path)) {
    std::fprintf(stderr, "tidewren: cannot save the screenshot to %s\n", path.toLocal8Bit().constData());
  }
}

// Nobody is there to press a box's button: its text goes to standard error
// and the run goes on. A box that came from closing (the settings could not
// be saved) kept the window open; it is closed again, as a user would after
// reading the box, and the second close lets it go.
// The window may be gone by then (a box for an escaped exception):
// `window` is a guarded pointer.
void PrintBoxesInstead(QPointer<TMain> window, std::shared_ptr<const bool> closing) {
  SetErrorBoxFunction([window, closing](const QString&, const QString& message) {
    std::fprintf(stderr, "tidewren: %s\n", message.toLocal8Bit().constData());
    if (*closing && window) QTimer::singleShot(0, window, [window] { window->close(); });
  });
}

}  // namespace

bool InstallAutoPressIfAsked(TMain& window) {
  if (qEnvironmentVariable("TIDEWREN_AUTOPRESS") != QLatin1String("1")) return false;
  const QString screenshot = qEnvironmentVariable("TIDEWREN_AUTOPRESS_SCREENSHOT");
  TurnStatusEchoOn();  // the texts as TIDEWREN_PRINT_STATUS=1 prints them, once whatever it says
  const auto closing = std::make_shared<bool>(false);
  PrintBoxesInstead(&window, closing);
  QTimer::singleShot(kSettleMs, &window, [&window, screenshot, closing] {
    window.B_Execute->click();
    QTimer::singleShot(kSettleMs, &window, [&window, screenshot, closing] {
      if (!screenshot.isEmpty()) SaveScreenshot(window, screenshot);
      *closing = true;
      window.close();
    });
  });
  return true;
}

}  // namespace tidewren::app
