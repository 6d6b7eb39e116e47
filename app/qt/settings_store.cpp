#include "app/qt/settings_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QVariant>

namespace tidewren::app {

namespace {

StoredValue AsStoredValue(const QVariant& value) {
  switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
      return StoredValue::Number(value.toLongLong());
    case QMetaType::ULongLong: {
      bool ok = false;
      const qlonglong n = value.toLongLong(&ok);
      return ok ? StoredValue::Number(n) : StoredValue{};
    }
    case QMetaType::QString:
      return StoredValue::Text(value.toString().toStdString());
    default:
      return StoredValue{};  // a list, binary data, ...
  }
}

QVariant AsVariant(const StoredValue& value) {
  if (value.kind == StoredValue::Kind::kNumber) return QVariant(static_cast<int>(value.number));
  return QVariant(QString::fromStdString(value.text));
}

}  // namespace

QSettingsStore::QSettingsStore(const QString& organisation, const QString& application)
    : organisation_(organisation), application_(application) {}

std::string QSettingsStore::Location() const {
  return QSettings(QSettings::NativeFormat, QSettings::UserScope, organisation_, application_)
      .fileName()
      .toStdString();
}

void QSettingsStore::Open() {
  if (opened_) return;
  QSettings settings(QSettings::NativeFormat, QSettings::UserScope, organisation_, application_);
#if defined(Q_OS_WIN)
  settings.childKeys();  // opens the registry key for writing, which creates it
  opened_ = settings.status() == QSettings::NoError;
#else
  const QFileInfo file(settings.fileName());
  QFile created(file.filePath());
  opened_ = file.exists() ||
            (QDir().mkpath(file.absolutePath()) && created.open(QIODevice::WriteOnly | QIODevice::Append));
#endif
  if (!opened_) throw SettingsError(CannotCreateMessage());
}

std::unique_ptr<QSettings> QSettingsStore::OpenSection(const std::string& section) {
  Open();
  auto settings =
      std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, organisation_, application_);
  settings->setFallbacksEnabled(false);  // this user's values only, no system-wide ones
  if (!section.empty()) settings->beginGroup(QString::fromStdString(section));
  return settings;
}

std::optional<StoredValue> QSettingsStore::Load(const std::string& section, const std::string& name) {
  auto settings = OpenSection(section);
  const QString key = QString::fromStdString(name);
  if (!settings->contains(key)) return std::nullopt;
  return AsStoredValue(settings->value(key));
}

bool QSettingsStore::Store(const std::string& section, const std::string& name, const StoredValue& value) {
  auto settings = OpenSection(section);
  settings->setValue(QString::fromStdString(name), AsVariant(value));
  settings->sync();
  return settings->status() == QSettings::NoError;
}

}  // namespace tidewren::app
