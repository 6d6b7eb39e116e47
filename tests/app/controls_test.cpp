// The controls' own rules, which the window and its saved settings rely on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QRadioButton>

#include "app/qt/port_list.h"
#include "app/qt/radio_group.h"
#include "app/qt/track_bar.h"
#include "app/core/version_info.h"

namespace tidewren::testing {
namespace {

using ::testing::ElementsAre;

// Feeds the port, delay and computer-type controls, and the version fields, values inside and
// outside what they accept and reads back what was kept. The controls report no error for a bad
// value: numbers are pulled to the nearest allowed one, and an unlisted port name leaves the
// selection alone. The window's restore of its saved choices leans on this, as a stored value may
// be out of range.
TEST(TrackBar, PositionIsClampedIntoItsRange) {
  app::TrackBar bar(1, 12, 6);
  EXPECT_EQ(bar.Position(), 6);
  for (auto [given, kept] : {std::pair{0, 1}, {-5, 1}, {1, 1}, {7, 7}, {12, 12}, {13, 12}, {99, 12}}) {
    bar.SetPosition(given);
    EXPECT_EQ(bar.Position(), kept) << "given " << given;
  }
}

TEST(RadioGroup, IndexIsClampedIntoMinusOneToLastItem) {
  app::RadioGroup group("g", {"Gekko", "Vyper"}, 2);
  EXPECT_EQ(group.ItemIndex(), -1);
  // The order of the pairs matters: -3 comes right after 0, so reaching -1 must uncheck a button
  // that was checked, not merely leave an untouched group empty.
  for (auto [given, kept] : {std::pair{5, 1}, {0, 0}, {-3, -1}, {1, 1}, {-1, -1}, {2, 1}}) {
    group.SetItemIndex(given);
    EXPECT_EQ(group.ItemIndex(), kept) << "given " << given;
    int checked = 0;
    for (auto* button : group.findChildren<QRadioButton*>()) checked += button->isChecked() ? 1 : 0;
    EXPECT_EQ(checked, kept < 0 ? 0 : 1) << "given " << given;
  }
}

TEST(PortList, SortedWithoutRegardToCaseFirstSelected) {
  app::PortList list;
  list.Fill({"COM2", "com10", "/dev/ttyUSB0", "COM1"});
  // Names are compared character by character, not by port number: "com10" comes before "COM2"
  // because '1' sorts before '2'.
  EXPECT_THAT(list.Names(), ElementsAre("/dev/ttyUSB0", "COM1", "com10", "COM2"));
  EXPECT_EQ(list.Text(), "/dev/ttyUSB0");
}

TEST(PortList, TextSelectsAListedNameWithoutRegardToCaseOrKeepsTheSelection) {
  app::PortList list;
  list.Fill({"COM1", "com10", "COM2"});
  list.SetText("COM10");
  // The text is the list's own spelling, not the one that was asked for.
  EXPECT_EQ(list.Text(), "com10");
  list.SetText("COM1");
  EXPECT_EQ(list.Text(), "COM1");
  list.SetText("COM");
  EXPECT_EQ(list.Text(), "COM1") << "a prefix is not a listed name";
  list.SetText("");
  EXPECT_EQ(list.Text(), "COM1");
}

TEST(PortList, EmptyListHasTheEmptyText) {
  app::PortList list;
  list.Fill({});
  EXPECT_EQ(list.Text(), "");
  list.SetText("COM1");
  EXPECT_EQ(list.Text(), "");
}

TEST(VersionInfo, WithoutVersionDataEveryFieldIsNotAvailable) {
  app::VersionInfo info(std::nullopt);
  for (int i = 0; i < app::kVersionFieldCount; ++i) EXPECT_EQ(info.Field(i), "Value Not Available") << i;
}

TEST(VersionInfo, ProgramDataHoldsTheFieldsInTheStandardOrder) {
  app::VersionInfo info;
  std::vector<std::string> fields;
  for (int i = 0; i < app::kVersionFieldCount; ++i) fields.push_back(info.Field(i));
  // Fields 5, 6 and 9 are empty texts: a field that is present but empty stays empty, and "Value
  // Not Available" is kept for missing version data.
  EXPECT_THAT(fields, ElementsAre("Varnholt", "No DLL needed", "1.1.3.30", "Tidewren", "Copyright (C) 2006 Varnholt",
                                  "", "", "Tidewren", "1.1", ""));
  EXPECT_EQ(info.Field(7), "Tidewren") << "the window's caption reads field 7";
}

}  // namespace
}  // namespace tidewren::testing
