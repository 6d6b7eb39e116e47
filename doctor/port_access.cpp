/*
 * Judges access to a port as a fixed order of cases over facts the caller has already gathered.
 * AccessFinding first turns away ports without usable facts, then tries the ways the user may
 * already get in, then group membership that is missing or not yet in force. What remains needs a
 * udev rule, matched by USB ids when they are given and otherwise by kernel name. Each case
 * returns at once, so a later one relies on the earlier ones having failed.
 */
#include "doctor/port_access.h"

#include <cstdio>

#include "common/shell_command.h"
#include "ports/port_hint_texts.h"

namespace tidewren::doctor {

namespace {

constexpr unsigned kOwnerReadWrite = 0600;
using ports::hint_texts::kGroupReadWrite;
using ports::hint_texts::kOthersReadWrite;
using ports::hint_texts::Octal;
using ports::hint_texts::Quoted;
constexpr unsigned kRootGroup = 0;

Finding Access(const std::string& port, Verdict verdict, std::string text, std::string fix = "") {
  return {port, "access", verdict, std::move(text), std::move(fix)};
}

// Appended straight after a rule's match pairs, hence the leading comma.
constexpr const char* kGroupAndMode = ", GROUP=\"dialout\", MODE=\"0660\"";

// A udev rule that gives the adapter's port the group 'dialout' and lets that
// group use it; it applies when the adapter is plugged in again.
std::string GroupRuleFix(UsbId usb) {
  // Two four-digit ids make 49 characters and the terminator, which fits.
  char ids[64];
  std::snprintf(ids, sizeof ids, "ATTRS{idVendor}==\"%04x\", ATTRS{idProduct}==\"%04x\"", usb.vendor, usb.product);
  return AddRuleCommand(std::string("SUBSYSTEM==\"tty\", ") + ids + kGroupAndMode);
}

// The same rule for a port without USB ids (a built-in one such as
// /dev/ttyS0), by its kernel name, applied to the port at once; "" for a
// name that a rule cannot match exactly.
std::string NamedRuleFix(const std::string& port) {
  // Without a slash rfind gives npos, and adding 1 wraps to 0, so the whole string is taken;
  // "/dev/ttyS0" gives "ttyS0".
  const std::string name = port.substr(port.rfind('/') + 1);
  if (!UdevMatchCanHold(name)) return "";
  return AddRuleCommand("SUBSYSTEM==\"tty\", KERNEL==\"" + name + "\"" + kGroupAndMode) + " && " +
         common::ShellCommand({"sudo", "udevadm", "trigger", port});
}

}  // namespace

Finding AccessFinding(const std::string& port, const ports::PortFacts& facts, const Account& account,
                      std::optional<UsbId> usb) {
  using ports::PortKind;
  // Comes before the root case, so even root gets no kOk for a port that could not be looked at.
  if (facts.kind == PortKind::kMissing || facts.kind == PortKind::kUnknown) {
    return Access(port, Verdict::kProblem, port + " could not be looked at", common::ShellCommand({"ls", "-l", port}));
  }
  const std::string mode = " (mode " + Octal(facts.mode) + ")";
  const std::string group = Quoted(facts.groupName);
  if (account.uid == 0) return Access(port, Verdict::kOk, "root may open " + port);
  // Both bits must be set: mode 0400 masked with 0600 leaves 0400, which is not enough.
  if (facts.ownerUid == account.uid && (facts.mode & kOwnerReadWrite) == kOwnerReadWrite) {
    return Access(port, Verdict::kOk, port + " belongs to " + Quoted(account.name) + mode);
  }
  if ((facts.mode & kOthersReadWrite) == kOthersReadWrite) {
    return Access(port, Verdict::kOk, "everyone may read and write " + port + mode);
  }
  // A port of the root group is kept out here, so that no fix below advises joining that group.
  const bool groupMayUse = (facts.mode & kGroupReadWrite) == kGroupReadWrite && facts.groupGid != kRootGroup;
  if (groupMayUse && facts.sessionHasGroup) {
    return Access(port, Verdict::kOk, port + " belongs to group " + group + ", which this session has" + mode);
  }
  // The session is known to lack the group by now, so being listed in it does not open the port
  // yet.
  if (groupMayUse && facts.userListedInGroup) {
    return Access(port, Verdict::kProblem,
                  port + " belongs to group " + group + "; " + Quoted(account.name) +
                      " has joined it, but only a new login brings the group into a session: log out and in "
                      "again (or start a shell with it: " +
                      common::ShellCommand({"newgrp", facts.groupName}) + ")",
                  common::ShellCommand({"newgrp", facts.groupName}));
  }
  if (groupMayUse) {
    return Access(port, Verdict::kProblem,
                  port + " belongs to group " + group + ", which " + Quoted(account.name) +
                      " has not joined; join it, then log out and in again (a new login brings the group)",
                  common::ShellCommand({"sudo", "usermod", "-aG", facts.groupName, account.name}));
  }
  // Group bits still set here mean the root group, since any other gid would have returned above.
  const std::string who = (facts.mode & kGroupReadWrite) == kGroupReadWrite
                              ? "its owner " + Quoted(facts.ownerName) + " and the system group 'root'"
                              : "its owner " + Quoted(facts.ownerName);
  std::string text = port + " may be opened only by " + who + mode + "; " + Quoted(account.name) +
                     " needs a udev rule that gives the port a group such as " + "'dialout' (then join that group" +
                     (usb ? ", and plug the adapter in again)" : ")");
  const std::string fix = usb ? GroupRuleFix(*usb) : NamedRuleFix(port);
  // Only NamedRuleFix can give "", so this concerns ports without USB ids.
  if (fix.empty()) text += "; its name cannot be matched exactly in a udev rule, so no command is offered for it";
  return Access(port, Verdict::kProblem, text, fix);
}

}  // namespace tidewren::doctor
