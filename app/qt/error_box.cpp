#include "app/qt/error_box.h"

#include <QApplication>
#include <QMessageBox>
#include <utility>

namespace tidewren::app {

namespace {

void ModalErrorBox(const QString& title, const QString& message) {
  QMessageBox::critical(QApplication::activeWindow(), title, message);
}

ErrorBoxFunction& CurrentBox() {
  static ErrorBoxFunction box = ModalErrorBox;
  return box;
}

}  // namespace

void ShowErrorBox(const QString& message) {
  CurrentBox()(QGuiApplication::applicationDisplayName(), message);
}

ErrorBoxFunction SetErrorBoxFunction(ErrorBoxFunction box) {
  if (!box) box = ModalErrorBox;
  return std::exchange(CurrentBox(), std::move(box));
}

}  // namespace tidewren::app
