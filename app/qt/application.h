// The application object: the toolkit set up with the application title,
// the error box for an exception that escapes an event handler, and the
// message loop, which also ends on SIGINT, SIGTERM and SIGHUP and then hands
// the serial port back as it found it.
#pragma once

#include <QApplication>

#include "app/core/window_design.h"

namespace tidewren::app {


class Application final : public QApplication {
 public:
  Application(int& argc, char** argv);

  // Delivers the event; an exception that escapes its handler is shown in
  // the error box and ends the message loop, as if it had left it.
  bool notify(QObject* receiver, QEvent* event) override;

  // QApplication::exec, with SIGINT, SIGTERM and SIGHUP (on POSIX systems)
  // ending the loop as well while it runs. A signal that comes during "Do It"
  // takes effect once the procedure has ended: while it runs, the window's
  // own loop waits for it. The windows are not closed by a signal, so nothing is
  // saved then. Once the loop has returned, however it ended, the link's port
  // is closed: the port gets back the settings it had before the link opened
  // it, and its exclusive use ends.
  static int exec();
};

// Shows the error box for an exception caught at start-up: its message when
// it is a standard exception, the empty message otherwise.
void ShowExceptionBox(std::exception_ptr exception);

}  // namespace tidewren::app
