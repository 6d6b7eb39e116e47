#include "app/qt/version_pane.h"

namespace tidewren::app {

VersionPane::VersionPane(const VersionInfo& info, VersionField field, const QString& label, QWidget* parent)
    : QLabel(label + QString::fromStdString(info.Field(field)), parent) {
  setForegroundRole(QPalette::Highlight);
}

}  // namespace tidewren::app
