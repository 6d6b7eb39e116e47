// A group of radio buttons with one selected index: -1 (nothing selected)
// or the index of an item. Setting the index clamps it into that range.
#pragma once

#include <QButtonGroup>
#include <QGroupBox>
#include <QStringList>

namespace tidewren::app {

class RadioGroup final : public QGroupBox {
  Q_OBJECT

 public:
  RadioGroup(const QString& caption, const QStringList& items, int columns, QWidget* parent = nullptr);

  int ItemIndex() const { return buttons_.checkedId(); }
  void SetItemIndex(int index);
  int ItemCount() const { return static_cast<int>(buttons_.buttons().size()); }

 private:
  QButtonGroup buttons_;
};

}  // namespace tidewren::app
