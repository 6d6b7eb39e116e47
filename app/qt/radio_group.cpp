#include "app/qt/radio_group.h"

#include <QGridLayout>
#include <QRadioButton>
#include <algorithm>

namespace tidewren::app {

RadioGroup::RadioGroup(const QString& caption, const QStringList& items, int columns, QWidget* parent)
    : QGroupBox(caption, parent) {
  auto* layout = new QGridLayout(this);
  for (int i = 0; i < items.size(); ++i) {
    auto* button = new QRadioButton(items[i], this);
    buttons_.addButton(button, i);
    layout->addWidget(button, i / columns, i % columns);
  }
  if (!items.isEmpty()) setFocusProxy(buttons_.button(0));  // the group takes part in the tab order
}

void RadioGroup::SetItemIndex(int index) {
  index = std::clamp(index, -1, ItemCount() - 1);
  if (index >= 0) {
    buttons_.button(index)->setChecked(true);
    return;
  }
  // An exclusive group never lets its last checked button go; unchecking
  // the selection needs the group open for a moment.
  if (QAbstractButton* checked = buttons_.checkedButton()) {
    buttons_.setExclusive(false);
    checked->setChecked(false);
    buttons_.setExclusive(true);
  }
}

}  // namespace tidewren::app
