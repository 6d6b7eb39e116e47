// The saved settings' rules, whatever keeps the values: what a stored value
// reads as, the types written, and the errors' texts.
#include <gmock/gmock.h>

#include "core_fixture.h"

namespace tidewren::testing {
namespace {

using V = app::StoredValue;

// Checks the reading and writing rules that SettingsStore lays over a plain store, with
// MemoryStore holding the values. Tests put values straight into its map to try the reads, and
// look into the map after the writes. A missing value gives the caller's default, while one of the
// wrong kind raises a SettingsError whose text is compared word for word.
struct NumberCase {
  const char* name;
  V stored;
  std::optional<std::int32_t> read;  // nullopt: a SettingsError
  friend void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.name; }
};

class ReadNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ReadNumber, ReadsNumbersAndDecimalTextsInTheSigned32BitRange) {
  MemoryStore store;
  store.values[{"", "Delay"}] = GetParam().stored;
  if (GetParam().read) {
    EXPECT_EQ(store.ReadNumber("", "Delay", 6), *GetParam().read);
  } else {
    // Caught by hand because the text is checked too. The line after the read is reached only if
    // nothing was thrown.
    try {
      store.ReadNumber("", "Delay", 6);
      ADD_FAILURE() << "read as a number";
    } catch (const app::SettingsError& error) {
      EXPECT_STREQ(error.what(), "Invalid data type for \"Delay\": a number was expected.");
    }
  }
}

// 2147483647 is the largest number accepted, and one more is an error. "4294967296" would become 0
// if cut to 32 bits, so it must be refused. A value that is there but cannot be read never falls
// back to the default 6.
INSTANTIATE_TEST_SUITE_P(
    Stored, ReadNumber,
    ::testing::Values(NumberCase{"Number", V::Number(9), 9}, NumberCase{"Negative", V::Number(-3), -3},
                      NumberCase{"Int32Max", V::Number(2147483647), 2147483647},
                      NumberCase{"AboveInt32", V::Number(2147483648LL), std::nullopt},
                      NumberCase{"Text", V::Text("12"), 12}, NumberCase{"TextWithBlanks", V::Text(" -4 "), -4},
                      NumberCase{"TextWithSign", V::Text("+5"), 5}, NumberCase{"HexText", V::Text("0x10"), std::nullopt},
                      NumberCase{"Word", V::Text("yes"), std::nullopt}, NumberCase{"Empty", V::Text(""), std::nullopt},
                      NumberCase{"TextAboveInt32", V::Text("4294967296"), std::nullopt},
                      NumberCase{"Binary", V{}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsRules, MissingValuesGiveTheDefaults) {
  MemoryStore store;
  EXPECT_EQ(store.ReadNumber("FormState", "Left", 605), 605);
  EXPECT_EQ(store.ReadText("", "Port", "COM1"), "COM1");
  EXPECT_TRUE(store.ReadFlag("FormState", "Saved", true));
  // Giving a default does not store it.
  EXPECT_TRUE(store.values.empty());
}

TEST(SettingsRules, TextReadOfANumberIsAnErrorNamingTheSection) {
  MemoryStore store;
  // The rule is one-sided: a decimal text reads as a number, but a number does not read as a text.
  store.values[{"FormState", "Port"}] = V::Number(3);
  try {
    store.ReadText("FormState", "Port", "COM1");
    ADD_FAILURE() << "a number read as a text";
  } catch (const app::SettingsError& error) {
    // The section is named only when it is not empty; compare the message for "Delay" above.
    EXPECT_STREQ(error.what(), "Invalid data type for \"Port\" in section \"FormState\": a text was expected.");
  }
}

TEST(SettingsRules, FlagsAreWrittenAsTextsAndNumbersAsNumbers) {
  MemoryStore store;
  std::vector<std::string> observed;
  store.SetWriteObserver([&](const std::string& section, const std::string& name, const V&) {
    observed.push_back(section + "/" + name);
  });
  store.WriteFlag("FormState", "Saved", true);
  store.WriteFlag("FormState", "Maximized", false);
  store.WriteNumber("", "Delay", -7);
  EXPECT_EQ(store.values.at({"FormState", "Saved"}), V::Text("1"));
  EXPECT_EQ(store.values.at({"FormState", "Maximized"}), V::Text("0"));
  EXPECT_EQ(store.values.at({"", "Delay"}), V::Number(-7));
  // The default given is the opposite of the stored flag, so falling back to it would be noticed.
  EXPECT_TRUE(store.ReadFlag("FormState", "Saved", false));
  EXPECT_FALSE(store.ReadFlag("FormState", "Maximized", true));
  EXPECT_THAT(observed, ::testing::ElementsAre("FormState/Saved", "FormState/Maximized", "/Delay"));
}

TEST(SettingsRules, WriteAndCreateFailuresSayWhere) {
  MemoryStore store;
  // The store only reports that the write failed; WriteText turns that into the error, with the
  // place taken from Location.
  store.failWrites = {"Port"};
  try {
    store.WriteText("", "Port", "COM3");
    ADD_FAILURE() << "the write was taken as done";
  } catch (const app::SettingsError& error) {
    EXPECT_STREQ(error.what(), "Cannot write \"Port\" to the saved settings at memory.");
  }
  // From here on reads fail as well, and the default is not used in their place.
  store.cannotCreate = true;
  try {
    store.ReadNumber("", "Delay", 6);
    ADD_FAILURE() << "read from a store that cannot be created";
  } catch (const app::SettingsError& error) {
    EXPECT_STREQ(error.what(), "Cannot create the saved settings at memory.");
  }
}

}  // namespace
}  // namespace tidewren::testing
