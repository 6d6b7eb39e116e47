#include "app/qt/port_list.h"

namespace tidewren::app {

PortList::PortList(QWidget* parent) : QComboBox(parent) { setEditable(false); }

void PortList::Fill(PortNames names) {
  SortWithoutCase(names);
  clear();
  for (const std::string& name : names) addItem(QString::fromLocal8Bit(name.c_str()));
  names_ = std::move(names);
  setCurrentIndex(names_.empty() ? -1 : 0);
}

std::string PortList::Text() const {
  const int index = currentIndex();
  if (index < 0 || static_cast<std::size_t>(index) >= names_.size()) return {};
  return names_[static_cast<std::size_t>(index)];
}

void PortList::SetText(const std::string& text) {
  if (const auto index = FindWithoutCase(names_, text)) setCurrentIndex(static_cast<int>(*index));
}

}  // namespace tidewren::app
