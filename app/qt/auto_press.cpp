#include "app/qt/auto_press.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <cstdio>

#include "app/qt/Unit1.h"
#include "app/core/status_echo.h"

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

}  // namespace

bool InstallAutoPressIfAsked(TMain& window) {
  if (qEnvironmentVariable("TIDEWREN_AUTOPRESS") != QLatin1String("1")) return false;
  const QString screenshot = qEnvironmentVariable("TIDEWREN_AUTOPRESS_SCREENSHOT");
  TurnStatusEchoOn();  // the texts as TIDEWREN_PRINT_STATUS=1 prints them, once whatever it says
  QTimer::singleShot(kSettleMs, &window, [&window, screenshot] {
    window.B_Execute->click();
    QTimer::singleShot(kSettleMs, &window, [&window, screenshot] {
      if (!screenshot.isEmpty()) SaveScreenshot(window, screenshot);
      window.close();
    });
  });
  return true;
}

}  // namespace tidewren::app
