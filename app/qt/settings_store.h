// The settings store behind the Qt face: the core's rules over QSettings in
// its native format, so on Linux ~/.config/Varnholt/Tidewren.conf (honouring
// XDG_CONFIG_HOME) and on Windows the registry key. Only this user's values
// are read, never system-wide ones.
#pragma once

#include <QString>
#include <memory>

#include "app/core/settings_store.h"

class QSettings;

namespace tidewren::app {

class QSettingsStore final : public SettingsStore {
 public:
  QSettingsStore(const QString& organisation, const QString& application);

  std::string Location() const override;

 protected:
  std::optional<StoredValue> Load(const std::string& section, const std::string& name) override;
  bool Store(const std::string& section, const std::string& name, const StoredValue& value) override;

 private:
  // Creates the store if it is missing, at its first use (a read included).
  void Open();
  std::unique_ptr<QSettings> OpenSection(const std::string& section);

  QString organisation_;
  QString application_;
  bool opened_ = false;
};

}  // namespace tidewren::app
