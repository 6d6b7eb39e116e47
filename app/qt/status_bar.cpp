#include "app/qt/status_bar.h"

#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

#include "app/qt/application.h"

namespace tidewren::app {

namespace {

// A flat button that Enter and Return press as well as Space: outside a
// dialog a push button takes Space alone.
class EnterButton final : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      click();
      return;
    }
    QPushButton::keyPressEvent(event);
  }
};

QString DetailsCaption() { return QString::fromUtf8(kDetailsCaption); }

}  // namespace

StatusBar::StatusBar(QWidget* parent) : QStatusBar(parent), details_(new EnterButton(DetailsCaption(), this)) {
  setSizeGripEnabled(false);
  setFixedHeight(kHeight);
  // The button keeps its place and paints its own background, so that
  // showing or taking away its caption repaints the button alone: the bar
  // itself is painted only when its text changes.
  details_->setFlat(true);
  details_->setFixedSize(details_->sizeHint().width(), kHeight - 2);
  details_->setAutoFillBackground(true);
  details_->setBackgroundRole(QPalette::Button);
  details_->setToolTip(tr("What the system said and what to try (Alt+D)"));
  SetExplanation(QString());
  addPermanentWidget(details_);
  connect(details_, &QPushButton::clicked, this, &StatusBar::ShowDetails);
}

void StatusBar::SetSimpleText(const QString& text) {
  showMessage(text);
  repaint();
}

void StatusBar::SetExplanation(const QString& explanation) {
  setToolTip(explanation);
  const bool explained = !explanation.isEmpty();
  details_->setText(explained ? DetailsCaption() : QString());  // no caption, no Alt+D
  details_->setEnabled(explained);                              // and no tab stop
}

void StatusBar::ShowDetails() {
  if (toolTip().isEmpty()) return;
  auto* box = new QMessageBox(QMessageBox::Warning, QString::fromLatin1(kApplicationTitle), SimpleText(),
                              QMessageBox::Ok, window());
  box->setInformativeText(toolTip());
  box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();  // window-modal, without a nested message loop
}

}  // namespace tidewren::app
