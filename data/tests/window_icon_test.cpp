// The window's icon: the application object sets it from the program's
// resources, with the desktop file's id, and it is the drawing that is
// installed for the desktop. Run on the offscreen platform.
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>
#include <cstdio>

#include "app/qt/Unit1.h"
#include "app/qt/application.h"

namespace {

int g_failures = 0;

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "FAIL: %s\n", what);
    ++g_failures;
  }
}

QImage Render(const QIcon& icon) { return icon.pixmap(64, 64).toImage().convertToFormat(QImage::Format_ARGB32); }

}  // namespace

int main(int argc, char** argv) {
  // The window reads and writes its settings: keep them out of the user's.
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  tidewren::app::Application application(argc, argv);

  Check(QGuiApplication::desktopFileName() == QLatin1String(TIDEWREN_APP_ID),
        "the desktop file name is the id of data/ (" TIDEWREN_APP_ID ")");

  const QIcon icon = QApplication::windowIcon();
  Check(!icon.isNull(), "the application has a window icon");
  const QImage picture = Render(icon);
  Check(picture.size() == QSize(64, 64), "the icon renders at 64x64 (is the SVG icon engine, libqt6svg6, there?)");
  if (picture.size() == QSize(64, 64)) {
    // A drawing, not an empty picture: the device's display is opaque, the
    // corner outside its rounded case is clear.
    Check(qAlpha(picture.pixel(32, 32)) == 255, "the middle of the icon is drawn");
    Check(qAlpha(picture.pixel(1, 1)) == 0, "the corner of the icon is clear");
  }

  const QImage installed = Render(QIcon(QStringLiteral(TIDEWREN_ICON_FILE)));
  Check(!installed.isNull() && installed == picture, "the window's icon is the installed " TIDEWREN_ICON_FILE);

  TMain window;
  Check(window.windowIcon().cacheKey() == icon.cacheKey() || Render(window.windowIcon()) == picture,
        "the main window shows the icon");

  if (g_failures == 0) std::puts("window_icon_test: the window's icon is " TIDEWREN_APP_ID);
  return g_failures == 0 ? 0 : 1;
}
