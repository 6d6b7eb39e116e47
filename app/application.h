// The application object: the toolkit set up with the application title,
// and the error box for an exception that escapes an event handler.
#pragma once

#include <QApplication>

namespace tidewren::app {

inline constexpr char kApplicationTitle[] = "Tidewren";

class Application final : public QApplication {
 public:
  Application(int& argc, char** argv);

  // Delivers the event; an exception that escapes its handler is shown in
  // the error box and ends the message loop, as if it had left it.
  bool notify(QObject* receiver, QEvent* event) override;
};

// Shows the error box for an exception caught at start-up: its message when
// it is a standard exception, the empty message otherwise.
void ShowExceptionBox(std::exception_ptr exception);

}  // namespace tidewren::app
