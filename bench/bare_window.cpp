// The yardstick for the window's start: a bare Qt window with the same
// controls, sizes and captions as Tidewren's, and nothing else (no link, no
// settings, no port list, no icon).
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStatusBar>
#include <QVBoxLayout>
#include <QWidget>

// Builds a fixed-size window from the inside out, shows it and runs the event loop until the
// application quits. Each widget is put into a nested layout, and those layouts meet in the
// window's own. The widgets start without an owner. Adding the nested layouts to the window's
// layout makes the window their parent, so they are destroyed with it, and the window, declared
// after the application object, goes before that object does.
int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("Bare"));
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("Company")));
  top->addStretch();
  top->addWidget(new QLabel(QStringLiteral("V 1.0.0.0")));

  auto* portGroup = new QGroupBox(QStringLiteral("Port"));
  auto* portLayout = new QVBoxLayout(portGroup);
  auto* ports = new QComboBox;
  ports->addItem(QStringLiteral("/dev/ttyS0"));
  portLayout->addWidget(ports);
  auto* delayGroup = new QGroupBox(QStringLiteral("Delay"));
  auto* delayLayout = new QVBoxLayout(delayGroup);
  auto* delay = new QSlider(Qt::Horizontal);
  delay->setRange(1, 12);
  delayLayout->addWidget(delay);
  // The delay group sits inside the port group, below the combo box, so it moves and shrinks with
  // that group.
  portLayout->addWidget(delayGroup);
  auto* modelGroup = new QGroupBox(QStringLiteral(" Convert to:  "));
  auto* modelLayout = new QHBoxLayout(modelGroup);
  modelLayout->addWidget(new QRadioButton(QStringLiteral("Vyper")));
  modelLayout->addWidget(new QRadioButton(QStringLiteral("Gekko")));
  auto* left = new QVBoxLayout;
  left->addWidget(portGroup);
  left->addWidget(modelGroup);

  auto* doIt = new QPushButton(QStringLiteral("Do It"));
  // font() gives a copy to edit, so the button changes only at setFont.
  QFont bold = doIt->font();
  bold.setBold(true);
  bold.setPixelSize(24);
  doIt->setFont(bold);
  doIt->setFixedSize(105, 93);
  auto* right = new QVBoxLayout;
  right->addWidget(doIt);
  right->addWidget(new QPushButton(QStringLiteral("&Exit")));

  auto* body = new QHBoxLayout;
  body->addLayout(left);
  body->addLayout(right);
  auto* status = new QStatusBar;
  status->setFixedHeight(19);
  auto* layout = new QVBoxLayout(&window);
  layout->addLayout(top);
  // The stretch of 1 gives spare height to the body, since the other two rows have a stretch of 0.
  layout->addLayout(body, 1);
  layout->addWidget(status);
  window.setFixedSize(298, 223);
  window.move(605, 321);
  window.show();
  return QApplication::exec();
}
