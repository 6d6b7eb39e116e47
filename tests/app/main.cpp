// The app tests: the real window under the offscreen platform, its settings
// in a temporary configuration directory, the link on the simulated serial
// service with the emulated dive computer.
//
// The offscreen platform gets three screens of the sizes windows meet: a
// 1920x1080 monitor, an 800x600 one to its right, and below the first a
// 1920x1080 one at scale 2, which gives windows 960x540.
#include <gmock/gmock.h>

#include <QFile>
#include <QTemporaryDir>

#include "app/qt/application.h"

namespace {

constexpr char kScreens[] = R"({
  "windowFrameMargins": true,
  "screens": [
    {"name": "wide", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "dpr": 1},
    {"name": "small", "x": 1920, "y": 0, "width": 800, "height": 600, "logicalDpi": 96, "dpr": 1},
    {"name": "scaled", "x": 0, "y": 1080, "width": 960, "height": 540, "logicalDpi": 96, "dpr": 2}
  ]
})";

bool UseOffscreenScreens(const QTemporaryDir& dir) {
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  if (!platform.isEmpty() && platform != "offscreen") return true;  // a real display: its own screens
  QFile file(dir.filePath(QStringLiteral("screens.json")));
  if (!file.open(QIODevice::WriteOnly) || file.write(kScreens) != qint64(sizeof kScreens - 1)) return false;
  file.close();
  qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + file.fileName().toLocal8Bit());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir config;
  QTemporaryDir runtime;  // no emulator announcements from this machine
  QTemporaryDir platform;
  if (!config.isValid() || !runtime.isValid() || !platform.isValid() || !UseOffscreenScreens(platform)) return 1;
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
  tidewren::app::Application application(argc, argv);
  ::testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
