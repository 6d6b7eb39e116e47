// The app tests: the real window under the offscreen platform, its settings
// in a temporary configuration directory, the link on the simulated serial
// service with the emulated dive computer.
#include <gmock/gmock.h>

#include <QTemporaryDir>

#include "application.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir config;
  QTemporaryDir runtime;  // no emulator announcements from this machine
  if (!config.isValid() || !runtime.isValid()) return 1;
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
  tidewren::app::Application application(argc, argv);
  ::testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
