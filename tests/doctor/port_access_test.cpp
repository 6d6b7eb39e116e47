// Whether a user may open a port, judged from the device file's owner, group
// and mode as the system judges an open(), and the fix offered when not.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "doctor/port_access.h"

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

}  // namespace
}  // namespace tidewren::doctor
