#include "settings_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <limits>
#include <optional>

namespace tidewren::app {

namespace {

bool InInt32Range(qlonglong n) {
  return n >= std::numeric_limits<std::int32_t>::min() && n <= std::numeric_limits<std::int32_t>::max();
}

std::optional<std::int32_t> AsNumber(const QVariant& value) {
  switch (value.typeId()) {
    case QMetaType::Int:
      return value.toInt();
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
      bool ok = false;
      const qlonglong n = value.toLongLong(&ok);
      if (ok && InInt32Range(n)) return static_cast<std::int32_t>(n);
      return std::nullopt;
    }
    case QMetaType::QString: {
      bool ok = false;
      const qlonglong n = value.toString().trimmed().toLongLong(&ok, 10);
      if (ok && InInt32Range(n)) return static_cast<std::int32_t>(n);
      return std::nullopt;
    }
    default:
      return std::nullopt;
  }
}

QString Quoted(const QString& section, const QString& name) {
  return section.isEmpty() ? QStringLiteral("\"%1\"").arg(name)
                           : QStringLiteral("\"%1\" in section \"%2\"").arg(name, section);
}

}  // namespace

SettingsStore::SettingsStore(const QString& organisation, const QString& application, QObject* parent)
    : QObject(parent), organisation_(organisation), application_(application) {}

QString SettingsStore::Location() const {
  return QSettings(QSettings::NativeFormat, QSettings::UserScope, organisation_, application_).fileName();
}

void SettingsStore::Open() {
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
  if (!opened_) throw SettingsError(QStringLiteral("Cannot create the saved settings at %1.").arg(Location()));
}

std::unique_ptr<QSettings> SettingsStore::OpenSection(const QString& section) {
  Open();
  auto settings =
      std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, organisation_, application_);
  settings->setFallbacksEnabled(false);  // this user's values only, no system-wide ones
  if (!section.isEmpty()) settings->beginGroup(section);
  return settings;
}

QVariant SettingsStore::Read(const QString& section, const QString& name) {
  auto settings = OpenSection(section);
  return settings->contains(name) ? settings->value(name) : QVariant();
}

void SettingsStore::Write(const QString& section, const QString& name, const QVariant& value) {
  auto settings = OpenSection(section);
  settings->setValue(name, value);
  settings->sync();
  if (settings->status() != QSettings::NoError) {
    throw SettingsError(QStringLiteral("Cannot write %1 to the saved settings at %2.")
                            .arg(Quoted(section, name), Location()));
  }
  if (observer_) observer_(section, name, value);
}

std::int32_t SettingsStore::ReadNumber(const QString& section, const QString& name, std::int32_t defaultValue) {
  const QVariant value = Read(section, name);
  if (!value.isValid()) return defaultValue;
  if (const auto number = AsNumber(value)) return *number;
  throw SettingsError(QStringLiteral("Invalid data type for %1: a number was expected.").arg(Quoted(section, name)));
}

void SettingsStore::WriteNumber(const QString& section, const QString& name, std::int32_t value) {
  Write(section, name, QVariant(static_cast<int>(value)));
}

QString SettingsStore::ReadText(const QString& section, const QString& name, const QString& defaultValue) {
  const QVariant value = Read(section, name);
  if (!value.isValid()) return defaultValue;
  if (value.typeId() == QMetaType::QString) return value.toString();
  throw SettingsError(QStringLiteral("Invalid data type for %1: a text was expected.").arg(Quoted(section, name)));
}

void SettingsStore::WriteText(const QString& section, const QString& name, const QString& text) {
  Write(section, name, QVariant(text));
}

bool SettingsStore::ReadFlag(const QString& section, const QString& name, bool defaultValue) {
  return ReadNumber(section, name, defaultValue ? 1 : 0) != 0;
}

void SettingsStore::WriteFlag(const QString& section, const QString& name, bool flag) {
  WriteText(section, name, flag ? QStringLiteral("1") : QStringLiteral("0"));
}

}  // namespace tidewren::app
