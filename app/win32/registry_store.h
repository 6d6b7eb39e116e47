// The saved settings in the registry: the key
// HKEY_CURRENT_USER\Software\Varnholt\Tidewren, a section being a subkey of
// it ("" the key itself).
// Numbers are written as REG_DWORD, texts as REG_SZ. Read back, REG_DWORD
// and REG_QWORD are numbers, REG_SZ and REG_EXPAND_SZ (unexpanded) texts,
// any other type a value the core refuses to read.
#pragma once

#include <windows.h>

#include "app/core/settings_store.h"

namespace tidewren::app::win32 {

class RegistryStore final : public SettingsStore {
 public:
  // `path` below HKEY_CURRENT_USER; the default is the program's own key.
  RegistryStore();
  explicit RegistryStore(std::wstring path);
  ~RegistryStore() override;
  RegistryStore(const RegistryStore&) = delete;
  RegistryStore& operator=(const RegistryStore&) = delete;

  std::string Location() const override;

 protected:
  std::optional<StoredValue> Load(const std::string& section, const std::string& name) override;
  bool Store(const std::string& section, const std::string& name, const StoredValue& value) override;

 private:
  // The key, opened (created when missing) at the first use and kept open.
  HKEY Key();

  std::wstring path_;
  HKEY key_ = nullptr;
};

}  // namespace tidewren::app::win32
