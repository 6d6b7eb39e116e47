// The settings store: named values in sections of the current user's
// settings (the registry on Windows; on Linux ~/.config/<organisation>/
// <application>.conf, honouring XDG_CONFIG_HOME). Section "" holds the
// top-level values; any other section is a group of that name.
//
// A value stored with a type that an operation cannot read, and a value or
// store that cannot be written, raise SettingsError.
#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>

class QSettings;

namespace tidewren::app {

class SettingsError final : public std::runtime_error {
 public:
  explicit SettingsError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

class SettingsStore final : public QObject {
  Q_OBJECT

 public:
  SettingsStore(const QString& organisation, const QString& application, QObject* parent = nullptr);

  // The stored integer: a number, or a text that is a decimal 32-bit integer;
  // the default when the value does not exist.
  std::int32_t ReadNumber(const QString& section, const QString& name, std::int32_t defaultValue);
  void WriteNumber(const QString& section, const QString& name, std::int32_t value);
  // The stored text; the default when the value does not exist.
  QString ReadText(const QString& section, const QString& name, const QString& defaultValue);
  void WriteText(const QString& section, const QString& name, const QString& text);
  // ReadNumber with 0 or 1 as default; true when the number is not 0.
  bool ReadFlag(const QString& section, const QString& name, bool defaultValue);
  // Writes the text "1" or "0".
  void WriteFlag(const QString& section, const QString& name, bool flag);

  // Where the values live: the file's path or the registry key.
  QString Location() const;

  // Told of every value written, after it has been stored.
  using WriteObserver = std::function<void(const QString& section, const QString& name, const QVariant& value)>;
  void SetWriteObserver(WriteObserver observer) { observer_ = std::move(observer); }

 private:
  // Creates the store if it is missing, at its first use (a read included).
  void Open();
  std::unique_ptr<QSettings> OpenSection(const QString& section);
  QVariant Read(const QString& section, const QString& name);
  void Write(const QString& section, const QString& name, const QVariant& value);

  QString organisation_;
  QString application_;
  bool opened_ = false;
  WriteObserver observer_;
};

}  // namespace tidewren::app
