#include "port_list.h"

namespace tidewren::app {

PortList::PortList(QWidget* parent) : QComboBox(parent) { setEditable(false); }

void PortList::Fill(PortNames names) {
  SortWithoutCase(names);
  clear();
  for (const std::string& name : names) addItem(QString::fromLocal8Bit(name.c_str()));
  names_ = std::move(names);
  setCurrentIndex(names_.empty() ? -1 : 0);
}

void PortList::SetText(const QString& text) {
  if (const auto index = FindWithoutCase(names_, text.toLocal8Bit().toStdString())) {
    setCurrentIndex(static_cast<int>(*index));
  }
}

}  // namespace tidewren::app
