#include "app/qt/application.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSocketNotifier>
#include <exception>
#include <iterator>
#include <memory>

#include "app/qt/error_box.h"
#include "app/qt/window_icon_data.h"

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace tidewren::app {

namespace {

QIcon WindowIcon() {
  QIcon icon;
  int count = 0;
  const WindowIconImage* images = WindowIconImages(count);
  for (int i = 0; i < count; ++i) {
    const WindowIconImage& image = images[i];
    // Wraps the data without copying; the pixmap takes its own copy.
    icon.addPixmap(QPixmap::fromImage(
        QImage(image.pixels, image.size, image.size, image.size * 4, QImage::Format_RGBA8888_Premultiplied)));
  }
  return icon;
}

#if defined(Q_OS_UNIX)

constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kEndSignalCount = static_cast<int>(std::size(kEndSignals));

// The self-pipe: the handler writes a byte, the message loop reads it.
int g_signalPipe[2] = {-1, -1};

extern "C" void NoteEndSignal(int) {
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
  errno = saved;
}

bool MakeSignalPipe() {
  if (g_signalPipe[0] >= 0) return true;
  int ends[2];
  if (::pipe(ends) != 0) return false;
  for (const int end : ends) {
    ::fcntl(end, F_SETFD, FD_CLOEXEC);
    ::fcntl(end, F_SETFL, ::fcntl(end, F_GETFL) | O_NONBLOCK);
  }
  g_signalPipe[0] = ends[0];
  g_signalPipe[1] = ends[1];
  return true;
}

void DrainSignalPipe() {
  char bytes[64];
  while (::read(g_signalPipe[0], bytes, sizeof bytes) > 0) {
  }
}

// While it lives, the three signals end the message loop: the handler only
// writes to the pipe, and the loop, watching the pipe, exits. Exit rather
// than quit: quit would first close the windows, saving the settings, and a
// window that refused would keep the program running.
class EndOnSignals {
 public:
  EndOnSignals() {
    if (!MakeSignalPipe()) return;
    DrainSignalPipe();  // a signal that came after an earlier loop had ended
    notifier_ = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [] {
      DrainSignalPipe();
      QCoreApplication::exit(0);
    });
    struct sigaction action {};
    action.sa_handler = NoteEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < kEndSignalCount; ++i) {
      // A signal the program was started to ignore (nohup) stays ignored.
      if (::sigaction(kEndSignals[i], nullptr, &previous_[i]) != 0 || previous_[i].sa_handler == SIG_IGN) continue;
      installed_[i] = ::sigaction(kEndSignals[i], &action, nullptr) == 0;
    }
  }
  ~EndOnSignals() {
    for (int i = 0; i < kEndSignalCount; ++i) {
      if (installed_[i]) ::sigaction(kEndSignals[i], &previous_[i], nullptr);
    }
  }
  EndOnSignals(const EndOnSignals&) = delete;
  EndOnSignals& operator=(const EndOnSignals&) = delete;

 private:
  std::unique_ptr<QSocketNotifier> notifier_;
  struct sigaction previous_[kEndSignalCount] {};
  bool installed_[kEndSignalCount]{};
};

#else

class EndOnSignals {};

#endif

}  // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationDisplayName(QString::fromLatin1(kApplicationTitle));
  // The id of the desktop file, the metainfo and the icon (data/).
  setDesktopFileName(QStringLiteral("io.github.tidewren.Tidewren"));
  setWindowIcon(WindowIcon());
}

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ShowExceptionBox(std::current_exception());
    exit(0);
    return true;
  }
}

int Application::exec() {
  int result = 0;
  {
    const EndOnSignals ending;
    result = QApplication::exec();
  }
  return result;
}

void ShowExceptionBox(std::exception_ptr exception) {
  QString message;
  try {
    std::rethrow_exception(exception);
  } catch (const std::exception& e) {
    message = QString::fromLocal8Bit(e.what());
  } catch (...) {
  }
  ShowErrorBox(message);
}

}  // namespace tidewren::app
