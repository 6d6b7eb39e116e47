// Whether a user may open a port, judged from the device file's owner, group
// and mode as the system judges an open(), and the fix offered when not, safe
// to paste whatever the names in it.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "doctor/port_access.h"
#include "tests/support/pasted_command.h"

namespace tidewren::doctor {
namespace {

using ports::PortFacts;
using ports::PortKind;

constexpr const char* kPort = "/dev/ttyUSB0";
constexpr UsbId kFtdi{0x0403, 0x6001};
const Account kDiver{1000, "diver"};

// root:dialout 0660, as Debian gives a serial port; not in this session, not listed.
PortFacts Dialout() {
  PortFacts facts;
  facts.kind = PortKind::kSerialDevice;
  facts.ownerUid = 0;
  facts.ownerName = "root";
  facts.groupGid = 20;
  facts.groupName = "dialout";
  facts.mode = 0660;
  return facts;
}

PortFacts With(PortFacts facts, void (*change)(PortFacts&)) {
  change(facts);
  return facts;
}

struct AccessCase {
  const char* name;
  PortFacts facts;
  Account account;
  std::optional<UsbId> usb;
  Verdict verdict;
  const char* inText;  // a part of the text
  const char* fix;
};

class AccessTest : public ::testing::TestWithParam<AccessCase> {};

TEST_P(AccessTest, JudgesAsTheSystemWouldAndNamesTheFix) {
  const AccessCase& c = GetParam();
  const Finding finding = AccessFinding(kPort, c.facts, c.account, c.usb);
  EXPECT_EQ(finding.subject, kPort);
  EXPECT_EQ(finding.check, "access");
  EXPECT_EQ(finding.verdict, c.verdict) << finding.text;
  EXPECT_NE(finding.text.find(c.inText), std::string::npos) << finding.text;
  EXPECT_EQ(finding.fix, c.fix);
  // A problem always comes with the command that fixes it.
  EXPECT_EQ(finding.verdict == Verdict::kProblem, !finding.fix.empty()) << finding.text;
}

const std::string kGroupRule =
    "echo 'SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"0403\", ATTRS{idProduct}==\"6001\", GROUP=\"dialout\", "
    "MODE=\"0660\"' | sudo tee -a /etc/udev/rules.d/70-tidewren-cable.rules && sudo udevadm control --reload-rules";

// A port without USB ids (a built-in one, or ids that cannot be read) gets
// the rule by its kernel name, applied at once.
const std::string kNamedRule =
    "echo 'SUBSYSTEM==\"tty\", KERNEL==\"ttyUSB0\", GROUP=\"dialout\", MODE=\"0660\"' | sudo tee -a "
    "/etc/udev/rules.d/70-tidewren-cable.rules && sudo udevadm control --reload-rules && "
    "sudo udevadm trigger /dev/ttyUSB0";

INSTANTIATE_TEST_SUITE_P(
    Table, AccessTest,
    ::testing::Values(
        AccessCase{"GroupInThisSession", With(Dialout(), [](PortFacts& f) { f.sessionHasGroup = true; }), kDiver,
                   kFtdi, Verdict::kOk, "group 'dialout', which this session has", ""},
        AccessCase{"GroupJoinedButNotInThisLogin", With(Dialout(), [](PortFacts& f) { f.userListedInGroup = true; }),
                   kDiver, kFtdi, Verdict::kProblem, "log out and in again", "newgrp dialout"},
        AccessCase{"GroupNotJoined", Dialout(), kDiver, kFtdi, Verdict::kProblem,
                   "group 'dialout', which 'diver' has not joined", "sudo usermod -aG dialout diver"},
        AccessCase{"OwnerOnly", With(Dialout(), [](PortFacts& f) { f.mode = 0600; f.sessionHasGroup = true; }),
                   kDiver, kFtdi, Verdict::kProblem, "only by its owner 'root' (mode 0600)", kGroupRule.c_str()},
        AccessCase{"OwnerOnlyWithoutUsbIds", With(Dialout(), [](PortFacts& f) { f.mode = 0600; }), kDiver,
                   std::nullopt, Verdict::kProblem, "only by its owner 'root'", kNamedRule.c_str()},
        AccessCase{"GroupRootDoesNotCount",
                   With(Dialout(), [](PortFacts& f) { f.groupGid = 0; f.groupName = "root"; f.sessionHasGroup = true; }),
                   kDiver, kFtdi, Verdict::kProblem, "its owner 'root' and the system group 'root'", kGroupRule.c_str()},
        AccessCase{"EveryoneMay", With(Dialout(), [](PortFacts& f) { f.mode = 0666; }), kDiver, kFtdi, Verdict::kOk,
                   "everyone may read and write", ""},
        AccessCase{"OwnedByTheUser", With(Dialout(), [](PortFacts& f) { f.ownerUid = 1000; f.mode = 0600; }), kDiver,
                   kFtdi, Verdict::kOk, "belongs to 'diver'", ""},
        AccessCase{"OwnedWithoutReadWrite", With(Dialout(), [](PortFacts& f) { f.ownerUid = 1000; f.ownerName = "diver"; f.mode = 0400; }),
                   kDiver, std::nullopt, Verdict::kProblem, "only by its owner", kNamedRule.c_str()},
        AccessCase{"Root", Dialout(), Account{0, "root"}, kFtdi, Verdict::kOk, "root may open", ""},
        AccessCase{"CannotBeLookedAt", With(Dialout(), [](PortFacts& f) { f.kind = PortKind::kUnknown; }), kDiver,
                   kFtdi, Verdict::kProblem, "could not be looked at", "ls -l /dev/ttyUSB0"}),
    [](const ::testing::TestParamInfo<AccessCase>& info) { return std::string(info.param.name); });

// The fixes pasted into a shell with crafted names in them (a port's, a
// group's, a user's): each runs exactly the programs and arguments it shows,
// with the name as one argument, and nothing a name smuggles in; a name that
// a udev rule cannot match exactly gets no rule at all.
struct CraftedName {
  const char* name;
  const char* text;
  bool udevCanHold;
};

const CraftedName kCraftedNames[] = {
    {"Semicolon", "ttyS0;touch X", true},
    {"CommandSubstitution", "$(touch X)", true},
    {"Backquotes", "`touch X`", true},
    {"SingleQuote", "tty'S0';touch X;'", true},
    {"AndAnd", "ttyS0 && touch X", true},
    {"Redirection", "ttyS0>X", true},
    {"Variable", "$HOME", true},
    {"Pipe", "ttyS0|touch X", false},
    {"DoubleQuote", "tty\"S0", false},
    {"Backslash", "tty\\S0", false},
    {"Pattern", "ttyS*", false},
    {"Newline", "ttyS0\ntouch X", false},
};

class PastedFixTest : public ::testing::TestWithParam<CraftedName> {};

TEST_P(PastedFixTest, ThePortsRuleRunsAsShownOrIsNotOffered) {
  const std::string name = GetParam().text;
  const std::string port = "/dev/" + name;
  const Finding finding =
      AccessFinding(port, With(Dialout(), [](PortFacts& f) { f.mode = 0600; }), kDiver, std::nullopt);
  ASSERT_EQ(finding.verdict, Verdict::kProblem);
  if (!GetParam().udevCanHold) {
    EXPECT_EQ(finding.fix, "");
    EXPECT_NE(finding.text.find("cannot be matched exactly in a udev rule"), std::string::npos) << finding.text;
    return;
  }
  const std::string rule = "SUBSYSTEM==\"tty\", KERNEL==\"" + name + "\", GROUP=\"dialout\", MODE=\"0660\"";
  EXPECT_EQ(tidewren::testing::RunPasted(finding.fix),
            "sudo <tee> <-a> </etc/udev/rules.d/70-tidewren-cable.rules>\n"
            "stdin <" + rule + ">\n"
            "sudo <udevadm> <control> <--reload-rules>\n"
            "sudo <udevadm> <trigger> <" + port + ">\n")
      << finding.fix;
}

TEST_P(PastedFixTest, ALookAtThePortRunsAsShown) {
  const std::string port = std::string("/dev/") + GetParam().text;
  const Finding finding =
      AccessFinding(port, With(Dialout(), [](PortFacts& f) { f.kind = PortKind::kUnknown; }), kDiver, std::nullopt);
  EXPECT_EQ(tidewren::testing::RunPasted(finding.fix), "ls <-l> <" + port + ">\n") << finding.fix;
}

TEST_P(PastedFixTest, JoiningAGroupRunsAsShown) {
  const std::string name = GetParam().text;
  PortFacts facts = Dialout();
  facts.groupName = name;
  const Account account{1000, name + "-user"};
  const Finding notJoined = AccessFinding(kPort, facts, account, std::nullopt);
  EXPECT_EQ(tidewren::testing::RunPasted(notJoined.fix), "sudo <usermod> <-aG> <" + name + "> <" + name + "-user>\n")
      << notJoined.fix;
  facts.userListedInGroup = true;
  const Finding joined = AccessFinding(kPort, facts, account, std::nullopt);
  EXPECT_EQ(tidewren::testing::RunPasted(joined.fix), "newgrp <" + name + ">\n") << joined.fix;
}

INSTANTIATE_TEST_SUITE_P(Names, PastedFixTest, ::testing::ValuesIn(kCraftedNames),
                         [](const ::testing::TestParamInfo<CraftedName>& info) { return info.param.name; });

}  // namespace
}  // namespace tidewren::doctor
