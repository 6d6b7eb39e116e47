#include "app/qt/no_display.h"

#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tidewren::app {

namespace {

constexpr char kUseTheCli[] =
    "tidewren-cli does the same job from a terminal: 'tidewren-cli ports' lists the ports,\n"
    "'tidewren-cli set-model --port PORT vyper' (or gekko) changes the model\n"
    "(see 'man tidewren-cli').\n";

QtMessageHandler g_previous = nullptr;

void SayNoDisplay(const char* why) {
  std::fprintf(stderr, "tidewren: no display found: %s, so the window cannot open.\n%s", why, kUseTheCli);
}

bool PlatformOption(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0 ||
        std::strncmp(argv[i], "-platform=", 10) == 0 || std::strncmp(argv[i], "--platform=", 11) == 0) {
      return true;
    }
  }
  return false;
}

// The toolkit ends with a fatal message when no platform could start; every
// other message goes where it went before.
void OnToolkitMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtFatalMsg && message.contains(QLatin1String("platform plugin"))) {
    SayNoDisplay("the toolkit could not open the display it was given");
    std::fflush(stderr);
    std::_Exit(kNoDisplayStatus);
  }
  if (g_previous != nullptr) g_previous(type, context, message);
}

}  // namespace

std::optional<int> RefuseWithoutDisplay([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
  if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || PlatformOption(argc, argv)) return std::nullopt;
  if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
    return std::nullopt;
  }
  SayNoDisplay("neither DISPLAY nor WAYLAND_DISPLAY is set");
  return kNoDisplayStatus;
#else
  return std::nullopt;
#endif
}

DisplayFailureGuard::DisplayFailureGuard() { g_previous = qInstallMessageHandler(OnToolkitMessage); }

DisplayFailureGuard::~DisplayFailureGuard() {
  qInstallMessageHandler(g_previous);
  g_previous = nullptr;
}

}  // namespace tidewren::app
