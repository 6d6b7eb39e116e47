// The settings store: named values in sections of the current user's
// settings. Section "" holds the top-level values; any other section is a
// group (a subkey) of that name. The rules of reading and writing live here;
// a face supplies where the values are kept (the registry on Windows, a
// settings file through QSettings elsewhere) by implementing Load and Store.
//
// A value stored with a type that an operation cannot read, and a value or
// store that cannot be written, raise SettingsError. Texts are UTF-8.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace tidewren::app {

class SettingsError final : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A value as the back end holds it.
struct StoredValue {
  enum class Kind {
    kNumber,  // an integer type (REG_DWORD is a signed 32-bit one)
    kText,    // a text (REG_SZ, or any value of a settings file)
    kOther,   // anything else (binary data, a list, ...)
  };
  Kind kind = Kind::kOther;
  std::int64_t number = 0;
  std::string text;

  static StoredValue Number(std::int64_t n) { return {Kind::kNumber, n, {}}; }
  static StoredValue Text(std::string t) { return {Kind::kText, 0, std::move(t)}; }
  friend bool operator==(const StoredValue&, const StoredValue&) = default;
};

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;

  // The stored integer: a number in the signed 32-bit range, or a text that
  // is a decimal one (blanks around it allowed); the default when the
  // section or the value does not exist.
  std::int32_t ReadNumber(const std::string& section, const std::string& name, std::int32_t defaultValue);
  // Written as a number (REG_DWORD).
  void WriteNumber(const std::string& section, const std::string& name, std::int32_t value);
  // The stored text; the default when the section or the value does not exist.
  std::string ReadText(const std::string& section, const std::string& name, const std::string& defaultValue);
  // Written as a text (REG_SZ).
  void WriteText(const std::string& section, const std::string& name, const std::string& text);
  // ReadNumber with 0 or 1 as default; true when the number is not 0.
  bool ReadFlag(const std::string& section, const std::string& name, bool defaultValue);
  // Writes the text "1" or "0".
  void WriteFlag(const std::string& section, const std::string& name, bool flag);

  // Where the values live: the file's path or the registry key.
  virtual std::string Location() const = 0;

  // Told of every value written, after it has been stored.
  using WriteObserver =
      std::function<void(const std::string& section, const std::string& name, const StoredValue& value)>;
  void SetWriteObserver(WriteObserver observer) { observer_ = std::move(observer); }

 protected:
  // Both open (and create, when missing) the store at their first use, a
  // read included, and throw SettingsError(CannotCreateMessage()) when they
  // cannot.
  // The value, or nullopt when the section or the value does not exist.
  virtual std::optional<StoredValue> Load(const std::string& section, const std::string& name) = 0;
  // Stores the value (a number or a text), creating its section when it is
  // missing; false when the value could not be written.
  virtual bool Store(const std::string& section, const std::string& name, const StoredValue& value) = 0;

  std::string CannotCreateMessage() const;

 private:
  void Write(const std::string& section, const std::string& name, const StoredValue& value);

  WriteObserver observer_;
};

}  // namespace tidewren::app
