#include "port_list.h"

#include <algorithm>

namespace tidewren::app {

void SortWithoutCase(QStringList& names) {
  std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) < 0;
  });
}

PortList::PortList(QWidget* parent) : QComboBox(parent) { setEditable(false); }

void PortList::Fill(QStringList names) {
  SortWithoutCase(names);
  clear();
  addItems(names);
  setCurrentIndex(names.isEmpty() ? -1 : 0);
}

QStringList PortList::Names() const {
  QStringList names;
  for (int i = 0; i < count(); ++i) names << itemText(i);
  return names;
}

void PortList::SetText(const QString& text) {
  const int index = findText(text, Qt::MatchFixedString);  // whole text, case-insensitive
  if (index >= 0) setCurrentIndex(index);
}

}  // namespace tidewren::app
