// The window's registry store against Wine's (or Windows') real registry:
// the types it writes, what it reads back from each registry type, defaults
// for what is missing, and when the key comes into being. Every test works
// under a key of its own below HKEY_CURRENT_USER, removed afterwards.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/core/settings_store.h"
#include "app/win32/registry_store.h"

namespace tidewren::app::win32 {
namespace {

// Checks RegistryStore from both sides: what it writes is looked at through plain Win32 calls, and
// what it reads is planted by them, so an error made alike in its writing and reading cannot
// cancel out. SetUp derives path_ from the running test's name, and the helpers resolve sections
// below it. Seed plants values for the read table, while RawValue, ValueCount and KeyExists
// inspect the outcome. The tests hand the same path_ to the store, so both sides meet at one key.
class RegistryStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "." + test->name();
    for (char& c : name) {
      // Parameterized tests have slashes in both names. Types/RegistryReadTable with a row
      // DwordPositive becomes a single key name that starts with Types_RegistryReadTable and ends
      // in _DwordPositive.
      if (c == '/') c = '_';
    }
    // Widening char by char is right only for ASCII, which test names are.
    path_ = L"Software\\Varnholt\\TidewrenTest\\" + std::wstring(name.begin(), name.end());
    // An aborted run may have left its key behind, and a test that expects no key would then fail.
    // The result is ignored because a missing key is the normal case.
    RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
  }
  void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str()); }

  std::wstring SectionPath(const std::wstring& section) const {
    // "FormState" gives path_\FormState; the empty section is the key itself, with no trailing
    // backslash.
    return section.empty() ? path_ : path_ + L"\\" + section;
  }
  bool KeyExists(const std::wstring& section = L"") const {
    HKEY key = nullptr;
    // Opening, unlike RegCreateKeyExW, never creates the key, so the probe does not disturb what
    // it measures.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, SectionPath(section).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
      return false;
    }
    RegCloseKey(key);
    return true;
  }
  // Counts the values directly in the key, not those in its subkeys. A missing key also gives 0,
  // so a test that needs to tell the two apart must ask KeyExists as well.
  DWORD ValueCount(const std::wstring& section = L"") const {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, SectionPath(section).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
    DWORD values = 0;
    RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                     nullptr);
    RegCloseKey(key);
    return values;
  }
  // Creates the section and any missing parent keys first. The function must return void because
  // ASSERT_EQ leaves it with a plain return; that ends Seed, not the calling test.
  void Seed(const std::wstring& section, const wchar_t* name, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, SectionPath(section).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    RegCloseKey(key);
  }
  struct Raw {
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
  };
  // Returns the type and bytes exactly as stored, terminating NUL included. A missing key, a
  // missing value and a failed query all give nullopt.
  std::optional<Raw> RawValue(const std::wstring& section, const wchar_t* name) const {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, SectionPath(section).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
      return std::nullopt;
    }
    Raw raw;
    DWORD size = 0;
    // The first query, without a buffer, yields only the size; the second fills a buffer of that
    // size.
    LSTATUS status = RegQueryValueExW(key, name, nullptr, &raw.type, nullptr, &size);
    raw.data.resize(size);
    if (status == ERROR_SUCCESS) status = RegQueryValueExW(key, name, nullptr, &raw.type, raw.data.data(), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) return std::nullopt;
    return raw;
  }

  std::wstring path_;
};

std::vector<BYTE> WideBytes(const std::wstring& text) {  // with the terminating NUL
  const auto* bytes = reinterpret_cast<const BYTE*>(text.c_str());
  // L"COM5" gives (4 + 1) * 2 = 10 bytes on Windows, where wchar_t has two bytes.
  return {bytes, bytes + (text.size() + 1) * sizeof(wchar_t)};
}

// The bytes are in memory order, little-endian on Windows: 7 becomes 07 00 00 00 and -1 becomes
// four FF bytes.
std::vector<BYTE> DwordBytes(std::int32_t n) {
  const auto* bytes = reinterpret_cast<const BYTE*>(&n);
  return {bytes, bytes + sizeof n};
}

TEST_F(RegistryStoreTest, WritesNumbersAsDwordAndTextsAndFlagsAsStringsInTheirSection) {
  RegistryStore store(path_);
  store.WriteNumber("", "Delay", 7);
  store.WriteNumber("", "Direction", -1);
  store.WriteText("", "Port", "COM5");
  store.WriteFlag("FormState", "Maximized", false);
  store.WriteFlag("FormState", "Saved", true);
  store.WriteNumber("FormState", "Left", -20);

  const struct {
    const wchar_t* section;
    const wchar_t* name;
    DWORD type;
    std::vector<BYTE> data;
  } expected[] = {
      {L"", L"Delay", REG_DWORD, DwordBytes(7)},
      {L"", L"Direction", REG_DWORD, DwordBytes(-1)},
      {L"", L"Port", REG_SZ, WideBytes(L"COM5")},
      {L"FormState", L"Maximized", REG_SZ, WideBytes(L"0")},
      {L"FormState", L"Saved", REG_SZ, WideBytes(L"1")},
      {L"FormState", L"Left", REG_DWORD, DwordBytes(-20)},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(std::wstring(e.section) + L"\\" + e.name);
    const auto raw = RawValue(e.section, e.name);
    // Stops before raw is dereferenced below when the value was not written.
    ASSERT_TRUE(raw.has_value());
    EXPECT_EQ(raw->type, e.type);
    EXPECT_EQ(raw->data, e.data);
  }
  EXPECT_EQ(ValueCount(), 3u);  // the section's values went into the subkey, not the key
  EXPECT_EQ(ValueCount(L"FormState"), 3u);
}

TEST_F(RegistryStoreTest, TextsKeepCharactersBeyondAscii) {
  RegistryStore store(path_);
  const std::string text = "\xC2\xA9 Varnholt \xE2\x80\x93 \xC4\x8C";  // © Varnholt – Č
  store.WriteText("", "Port", text);
  // Comparing the stored UTF-16 matters: a store that widened each UTF-8 byte by itself could
  // still pass the round trip below, but would leave two characters here for the two bytes C2 A9.
  EXPECT_EQ(RawValue(L"", L"Port")->data, WideBytes(L"\u00A9 Varnholt \u2013 \u010C"));
  EXPECT_EQ(store.ReadText("", "Port", ""), text);
}

struct ReadCase {
  const char* name;
  DWORD type;
  std::vector<BYTE> data;
  std::optional<std::int32_t> number;  // ReadNumber's result; nullopt: an error
  std::optional<std::string> text;     // ReadText's result; nullopt: an error
  friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }
};

std::vector<BYTE> QwordBytes(std::int64_t n) {
  const auto* bytes = reinterpret_cast<const BYTE*>(&n);
  return {bytes, bytes + sizeof n};
}

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from RegistryStoreTest.
class RegistryReadTable : public RegistryStoreTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(RegistryReadTable, ReadsWhatItsTypeAllowsAndRefusesTheRest) {
  const ReadCase& c = GetParam();
  // The value has to be in place before the store reads. The defaults 99 and "default" match no
  // row's expected result, so falling back to them is noticed.
  Seed(L"", L"Value", c.type, c.data.data(), static_cast<DWORD>(c.data.size()));
  RegistryStore store(path_);
  if (c.number) {
    EXPECT_EQ(store.ReadNumber("", "Value", 99), *c.number);
  } else {
    EXPECT_THROW(store.ReadNumber("", "Value", 99), SettingsError);
  }
  if (c.text) {
    EXPECT_EQ(store.ReadText("", "Value", "default"), *c.text);
  } else {
    EXPECT_THROW(store.ReadText("", "Value", "default"), SettingsError);
  }
}

// A value of the wrong kind is an error, never the default. 1 << 40 must be refused, as cutting it
// to 32 bits would give 0. " 42 " reads as the number 42 but keeps its spaces as text, and an
// empty string is a valid text but no number.
INSTANTIATE_TEST_SUITE_P(
    Types, RegistryReadTable,
    ::testing::Values(
        ReadCase{"DwordPositive", REG_DWORD, DwordBytes(12), 12, std::nullopt},
        ReadCase{"DwordNegative", REG_DWORD, DwordBytes(-3), -3, std::nullopt},
        ReadCase{"DwordAllBitsIsMinusOne", REG_DWORD, DwordBytes(static_cast<std::int32_t>(0xFFFFFFFFu)), -1,
                 std::nullopt},
        ReadCase{"QwordInRange", REG_QWORD, QwordBytes(-7), -7, std::nullopt},
        ReadCase{"QwordOutOfRange", REG_QWORD, QwordBytes(std::int64_t{1} << 40), std::nullopt, std::nullopt},
        ReadCase{"StringOfDigits", REG_SZ, WideBytes(L" 42 "), 42, " 42 "},
        ReadCase{"StringName", REG_SZ, WideBytes(L"COM3"), std::nullopt, "COM3"},
        ReadCase{"StringEmpty", REG_SZ, WideBytes(L""), std::nullopt, ""},
        ReadCase{"ExpandStringUnexpanded", REG_EXPAND_SZ, WideBytes(L"%TEMP%"), std::nullopt, "%TEMP%"},
        ReadCase{"Binary", REG_BINARY, std::vector<BYTE>{1, 0, 0, 0}, std::nullopt, std::nullopt},
        ReadCase{"MultiString", REG_MULTI_SZ, WideBytes(L"COM1\0"), std::nullopt, std::nullopt},
        ReadCase{"DwordOfWrongSize", REG_DWORD, std::vector<BYTE>{1, 0}, std::nullopt, std::nullopt}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST_F(RegistryStoreTest, AReadCreatesTheKeyEmptyAndGivesDefaultsForWhatIsMissing) {
  ASSERT_FALSE(KeyExists());
  RegistryStore store(path_);
  EXPECT_EQ(store.ReadNumber("", "Delay", 6), 6);
  EXPECT_TRUE(KeyExists());  // created by the first use, a read
  // The default was handed back but not stored.
  EXPECT_EQ(ValueCount(), 0u);
  EXPECT_EQ(store.ReadText("", "Port", "COM1"), "COM1");
  EXPECT_FALSE(store.ReadFlag("FormState", "Saved", false));
  EXPECT_EQ(store.ReadNumber("FormState", "Left", 605), 605);
  EXPECT_FALSE(KeyExists(L"FormState"));  // reading a section does not create it
}

TEST_F(RegistryStoreTest, FlagsReadBackWhatWasWritten) {
  RegistryStore store(path_);
  store.WriteFlag("FormState", "Saved", true);
  store.WriteFlag("FormState", "Maximized", false);
  // Each default is the opposite of the value written, so a store that missed the value and
  // returned the default would fail.
  EXPECT_TRUE(store.ReadFlag("FormState", "Saved", false));
  EXPECT_FALSE(store.ReadFlag("FormState", "Maximized", true));
}

TEST_F(RegistryStoreTest, AKeyThatCannotBeCreatedIsAnErrorThatNamesIt) {
  // A key name is at most 255 characters long.
  RegistryStore store(path_ + L"\\" + std::wstring(300, L'k'));
  // The store is constructed outside the try block, so the error is expected from the first use
  // and not from the constructor.
  try {
    store.ReadNumber("", "Delay", 6);
    FAIL() << "no error";
  } catch (const SettingsError& error) {
    EXPECT_NE(std::string(error.what()).find("Cannot create the saved settings at HKEY_CURRENT_USER\\Software"),
              std::string::npos)
        << error.what();
  }
}

TEST_F(RegistryStoreTest, AValueThatCannotBeWrittenIsAnErrorThatNamesIt) {
  RegistryStore store(path_);
  try {
    // The key itself is valid here and only the section name is too long, so the failure belongs
    // to the write and the message has to name the value, "Left".
    store.WriteNumber(std::string(300, 's'), "Left", 1);
    FAIL() << "no error";
  } catch (const SettingsError& error) {
    EXPECT_NE(std::string(error.what()).find("Cannot write \"Left\""), std::string::npos) << error.what();
  }
}

}  // namespace
}  // namespace tidewren::app::win32
