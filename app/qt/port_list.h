// The serial-port list: a drop-down list of port names, filled once and
// sorted without regard to case. Its text is the selected name as it was
// listed, byte for byte (a device path need not be valid text, so it is not
// read back from the entry shown); setting the text selects the listed name
// that matches it without regard to case and otherwise leaves the selection
// as it was (app/core/port_names.h).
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
  std::string Text() const;
  void SetText(const std::string& text);

 private:
  PortNames names_;
};

}  // namespace tidewren::app
