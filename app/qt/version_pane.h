// A pane that shows one field of the version reader after a fixed label, in
// the highlight colour.
#pragma once

#include <QLabel>

#include "app/core/version_info.h"

namespace tidewren::app {

class VersionPane final : public QLabel {
  Q_OBJECT

 public:
  VersionPane(const VersionInfo& info, VersionField field, const QString& label, QWidget* parent = nullptr);
};

}  // namespace tidewren::app
