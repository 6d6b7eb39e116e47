// Which USB ids a udev rules file matches: the rule forms brltty's rules use,
// and the lines that must not count as a claim.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doctor/udev_rules.h"

namespace tidewren::doctor {
namespace {

// Keeps the order in which the ids come back, so a caller comparing the result also checks that
// order. The text form makes a failed comparison readable.
std::vector<std::string> Ids(const std::string& rules) {
  std::vector<std::string> ids;
  for (const UsbId id : MatchedUsbIds(rules)) ids.push_back(UsbIdText(id));
  return ids;
}

// `name` becomes the end of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores, or GoogleTest rejects it.
struct RulesCase {
  const char* name;
  const char* rules;
  std::vector<std::string> ids;
};

class MatchedUsbIdsTest : public ::testing::TestWithParam<RulesCase> {};

// Compares whole lists, so a missing id, an extra one, a repeat or a changed order each fail.
// "SeveralRulesEachOnce" thus pins the order of first appearance: 1a86:7523 stays ahead of
// 10c4:ea60, and its second rule adds nothing.
TEST_P(MatchedUsbIdsTest, NamesTheIdsTheRulesMatch) { EXPECT_EQ(Ids(GetParam().rules), GetParam().ids); }

INSTANTIATE_TEST_SUITE_P(
    Table, MatchedUsbIdsTest,
    ::testing::Values(
        RulesCase{"ProductWithoutLeadingZeros",
                  "# Device: 0403:6001\n"
                  "ENV{PRODUCT}==\"403/6001/*\", ENV{BRLTTY_BRAILLE_DRIVER}=\"ht\", GOTO=\"brltty_usb_run\"\n",
                  {"0403:6001"}},
        RulesCase{"SeveralRulesEachOnce",
                  "ENV{PRODUCT}==\"1a86/7523/*\", GOTO=\"a\"\nENV{PRODUCT}==\"10c4/ea60/*\", GOTO=\"a\"\n"
                  "ENV{PRODUCT}==\"1a86/7523/*\", GOTO=\"b\"\n",
                  {"1a86:7523", "10c4:ea60"}},
        RulesCase{"Alternatives", "ENV{PRODUCT}==\"1a86/7523/*|67b/2303/*\", GOTO=\"a\"\n", {"1a86:7523", "067b:2303"}},
        RulesCase{"AttributesPairWithinARule",
                  "SUBSYSTEMS==\"usb\", ATTRS{idVendor}==\"1A86\", ATTRS{idProduct}==\"7523\", RUN+=\"x\"\n"
                  "ATTRS{idVendor}==\"0403\", GOTO=\"a\"\nATTRS{idProduct}==\"6001\", GOTO=\"a\"\n",
                  {"1a86:7523"}},
        RulesCase{"ContinuedLine", "ATTRS{idVendor}==\"10c4\", \\\n  ATTRS{idProduct}==\"ea60\", GOTO=\"a\"\n",
                  {"10c4:ea60"}},
        RulesCase{"CommentedOut", "# ENV{PRODUCT}==\"1a86/7523/*\", GOTO=\"brltty_usb_run\"\n", {}},
        RulesCase{"OtherOperators", "ENV{PRODUCT}!=\"1a86/7523/*\", GOTO=\"a\"\nENV{PRODUCT}=\"1a86/7523/1\"\n", {}},
        RulesCase{"Wildcards", "ENV{PRODUCT}==\"1a86/*\", GOTO=\"a\"\nATTRS{idVendor}==\"1a86\", ATTRS{idProduct}==\"75?3\"\n",
                  {}},
        RulesCase{"UnreadableRestOfARule", "ENV{PRODUCT}==\"403/6001/*\", BROKEN ENV{PRODUCT}==\"1a86/7523/*\"\n"
                                           "ENV{PRODUCT}==\"10c4/ea60/*\n",
                  {"0403:6001"}}),
    [](const ::testing::TestParamInfo<RulesCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tidewren::doctor
