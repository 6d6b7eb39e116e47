/*
 * Reads and writes typed values below one registry key of the current user. That key is opened at
 * the first load or store and held until the store is destroyed, while a section's subkey is
 * opened for a single operation through a guard that closes it. A missing subkey or value loads as
 * no value, other read failures throw, and a failed write returns false. Failure to open the main
 * key throws from both paths.
 */
#include "app/win32/registry_store.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "app/core/window_design.h"
#include "app/win32/wide_text.h"
#include "common/system_error_text.h"

namespace tidewren::app::win32 {

namespace {

// A section's subkey, opened for one operation and closed again.
class SectionKey final {
 public:
  // `handle_` is the key to use and `owned_` the key to close. They differ for the empty section,
  // where the parent is borrowed and must stay open for later operations. Copying is disabled
  // because two copies would close the same key.
  SectionKey() = default;
  SectionKey(const SectionKey&) = delete;
  SectionKey& operator=(const SectionKey&) = delete;
  ~SectionKey() {
    if (owned_ != nullptr) RegCloseKey(owned_);
  }

  // For reading: false when the subkey does not exist.
  LSTATUS Open(HKEY parent, const std::string& section) {
    if (section.empty()) return Use(parent);
    // Only the right to query values is requested, which is all that Load needs.
    const LSTATUS status = RegOpenKeyExW(parent, Wide(section).c_str(), 0, KEY_QUERY_VALUE, &owned_);
    handle_ = owned_;
    return status;
  }
  // For writing: creates the subkey when it is missing.
  LSTATUS Create(HKEY parent, const std::string& section) {
    if (section.empty()) return Use(parent);
    const LSTATUS status = RegCreateKeyExW(parent, Wide(section).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                           KEY_SET_VALUE, nullptr, &owned_, nullptr);
    handle_ = owned_;
    return status;
  }
  HKEY Handle() const { return handle_; }

 private:
  // Leaves `owned_` null, so the destructor does not close the parent.
  LSTATUS Use(HKEY parent) {
    handle_ = parent;
    return ERROR_SUCCESS;
  }

  HKEY owned_ = nullptr;
  HKEY handle_ = nullptr;
};

std::string WithoutTrailingNuls(const std::vector<BYTE>& data) {
  // Registry text is counted in bytes and may or may not carry a terminator. The division drops an
  // odd last byte: 7 bytes give 3 characters.
  std::wstring text(data.size() / sizeof(wchar_t), L'\0');
  std::memcpy(text.data(), data.data(), text.size() * sizeof(wchar_t));
  while (!text.empty() && text.back() == L'\0') text.pop_back();
  return Utf8(text);
}

// The size is checked along with the type, since the registry does not force the data of a number
// to have the matching length. The bytes are copied with memcpy because the buffer is a plain byte
// array.
StoredValue Interpreted(DWORD type, const std::vector<BYTE>& data) {
  if (type == REG_DWORD && data.size() == sizeof(std::int32_t)) {
    std::int32_t n = 0;  // REG_DWORD holds a signed 32-bit number here
    std::memcpy(&n, data.data(), sizeof n);
    return StoredValue::Number(n);
  }
  if (type == REG_QWORD && data.size() == sizeof(std::int64_t)) {
    std::int64_t n = 0;  // the core range-checks it
    std::memcpy(&n, data.data(), sizeof n);
    return StoredValue::Number(n);
  }
  if (type == REG_SZ || type == REG_EXPAND_SZ) return StoredValue::Text(WithoutTrailingNuls(data));
  return {};  // binary data, lists, numbers of a wrong size: nothing the store reads
}

}  // namespace

RegistryStore::RegistryStore()
    : RegistryStore(L"Software\\" + Wide(kSettingsOrganisation) + L"\\" + Wide(kSettingsApplication)) {}

RegistryStore::RegistryStore(std::wstring path) : path_(std::move(path)) {}

RegistryStore::~RegistryStore() {
  if (key_ != nullptr) RegCloseKey(key_);
}

std::string RegistryStore::Location() const { return "HKEY_CURRENT_USER\\" + Utf8(path_); }

// Both operations come through here, so even a load creates the main key when it is missing. A
// failure leaves `key_` null, and the next call tries again.
HKEY RegistryStore::Key() {
  if (key_ != nullptr) return key_;
  const LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                         KEY_READ | KEY_WRITE, nullptr, &key_, nullptr);
  if (status != ERROR_SUCCESS) {
    key_ = nullptr;
    throw SettingsError(CannotCreateMessage() + " " + common::SystemErrorText(static_cast<unsigned>(status)) + ".");
  }
  return key_;
}

std::optional<StoredValue> RegistryStore::Load(const std::string& section, const std::string& name) {
  SectionKey key;
  LSTATUS status = key.Open(Key(), section);
  if (status == ERROR_FILE_NOT_FOUND) return std::nullopt;
  const std::wstring valueName = Wide(name);
  DWORD type = REG_NONE;
  DWORD size = 0;
  // Called without a buffer, this only asks for the size. A missing value ends with
  // ERROR_FILE_NOT_FOUND, which skips the loop and is answered after it.
  if (status == ERROR_SUCCESS) status = RegQueryValueExW(key.Handle(), valueName.c_str(), nullptr, &type, nullptr, &size);
  std::vector<BYTE> data(size);
  // The value may grow between the two calls: ask again with the new size.
  while (status == ERROR_SUCCESS || status == ERROR_MORE_DATA) {
    data.resize(size);
    status = RegQueryValueExW(key.Handle(), valueName.c_str(), nullptr, &type, data.data(), &size);
    if (status == ERROR_SUCCESS) {
      // Cuts the buffer to the bytes really delivered, as the value may also have shrunk since its
      // size was asked.
      data.resize(size);
      return Interpreted(type, data);
    }
  }
  if (status == ERROR_FILE_NOT_FOUND) return std::nullopt;
  throw SettingsError("Cannot read \"" + name + "\" from the saved settings at " + Location() + ": " +
                      common::SystemErrorText(static_cast<unsigned>(status)) + ".");
}

bool RegistryStore::Store(const std::string& section, const std::string& name, const StoredValue& value) {
  SectionKey key;
  if (key.Create(Key(), section) != ERROR_SUCCESS) return false;
  const std::wstring valueName = Wide(name);
  // Stays in place for a value that is neither number nor text, so that Store returns false
  // without writing a value.
  LSTATUS status = ERROR_INVALID_DATA;
  if (value.kind == StoredValue::Kind::kNumber) {
    const auto n = static_cast<std::int32_t>(value.number);  // the core writes 32-bit numbers only
    status = RegSetValueExW(key.Handle(), valueName.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&n),
                            sizeof n);
  } else if (value.kind == StoredValue::Kind::kText) {
    const std::wstring text = Wide(value.text);
    // The size is in bytes and includes the terminator: "COM3" takes (4 + 1) * 2 = 10 bytes. Load
    // strips the terminator again.
    status = RegSetValueExW(key.Handle(), valueName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                            static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  }
  return status == ERROR_SUCCESS;
}

}  // namespace tidewren::app::win32
