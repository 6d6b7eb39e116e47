#include "application.h"

#include <exception>

#include "error_box.h"

namespace tidewren::app {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationDisplayName(QString::fromLatin1(kApplicationTitle));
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
