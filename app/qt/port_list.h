// The serial-port list: a drop-down list of port names, filled once and
// sorted without regard to case. Its text is the selected name; setting the
// text selects the listed name that matches it without regard to case and
// otherwise leaves the selection as it was (app/core/port_names.h).
#pragma once

#include <QComboBox>

#include "app/core/port_names.h"

namespace tidewren::app {

class PortList final : public QComboBox {
  Q_OBJECT

 public:
  explicit PortList(QWidget* parent = nullptr);

  // Replaces the list by the names, sorted without regard to case; selects
  // the first name when there is any.
  void Fill(PortNames names);
  const PortNames& Names() const { return names_; }

  // The selected name, or the empty text when nothing is selected.
  QString Text() const { return currentIndex() < 0 ? QString() : currentText(); }
  void SetText(const QString& text);

 private:
  PortNames names_;
};

}  // namespace tidewren::app
