// The application object: its title, and the error box for an exception
// that escapes an event handler.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QEvent>
#include <stdexcept>

#include "application.h"
#include "error_box.h"

namespace tidewren::testing {
namespace {

class Throwing final : public QObject {
 public:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::User) throw std::runtime_error("port list: no such device");
    return QObject::event(e);
  }
};

TEST(Application, EscapedExceptionIsShownUnderTheApplicationTitle) {
  std::vector<std::pair<QString, QString>> shown;
  app::SetErrorBoxFunction([&](const QString& title, const QString& message) { shown.emplace_back(title, message); });
  Throwing target;
  QEvent event(QEvent::User);
  QCoreApplication::sendEvent(&target, &event);
  app::SetErrorBoxFunction({});
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].first, "Tidewren");
  EXPECT_EQ(shown[0].second, "port list: no such device");
}

TEST(Application, ExceptionOfAnotherKindShowsTheEmptyMessage) {
  std::vector<QString> shown;
  app::SetErrorBoxFunction([&](const QString&, const QString& message) { shown.push_back(message); });
  app::ShowExceptionBox(std::make_exception_ptr(42));
  app::SetErrorBoxFunction({});
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "");
}

}  // namespace
}  // namespace tidewren::testing
