#include "version_info.h"

namespace tidewren::app {

VersionInfo::VersionInfo(QObject* parent) : VersionInfo(ProgramVersionStrings(), parent) {}

VersionInfo::VersionInfo(std::optional<VersionStrings> strings, QObject* parent)
    : QObject(parent), strings_(std::move(strings)) {}

QString VersionInfo::Field(VersionField field) const { return Field(static_cast<int>(field)); }

QString VersionInfo::Field(int index) const {
  if (!strings_) return QString::fromLatin1(kNotAvailable);
  if (index < 0 || index >= kVersionFieldCount) return {};
  return (*strings_)[static_cast<std::size_t>(index)];
}

}  // namespace tidewren::app
