// Which USB devices a udev rules file matches by vendor and product id: how
// the doctor tells that a program's rules (brltty's) claim an adapter; and
// the rules and commands the doctor's fixes write.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tidewren::doctor {

struct UsbId {
  unsigned vendor = 0;
  unsigned product = 0;
  friend bool operator==(const UsbId&, const UsbId&) = default;
};

// "1a86:7523".
std::string UsbIdText(UsbId id);

// From the hex digits sysfs gives ("1a86", "7523"); nullopt unless each is 1 to 4 of them.
std::optional<UsbId> ParseUsbId(std::string_view vendor, std::string_view product);

// The ids that the rules in `text` match exactly, each once in the order
// found: ENV{PRODUCT}=="1a86/7523/*" (the kernel's hex, without leading
// zeros), or ATTRS{idVendor}=="1a86" with ATTRS{idProduct}=="7523" in one
// rule (ATTR and the old SYSFS as well); alternatives split by '|' each
// count. Comments, other operators than "==" and ids with wildcards are
// left out, as is the rest of a rule that cannot be read.
std::vector<UsbId> MatchedUsbIds(std::string_view text);

// Whether a rule's match value ("KERNEL==\"ttyS0\"") can hold `text` so that
// it matches that text and nothing else: not empty, and no double quote or
// backslash (which end or escape the value), no character that a match
// reads as a pattern ('*', '?', '[', ']', '|') and no control character.
bool UdevMatchCanHold(std::string_view text);

// The file the doctor's fixes add their rules to (the README names it too).
inline constexpr const char* kCableRulesFile = "/etc/udev/rules.d/70-tidewren-cable.rules";

// The command that makes udev read its rules again.
std::string ReloadRulesCommand();

// The command that appends `rule` to kCableRulesFile and then reloads the
// rules, each word quoted for the shell.
std::string AddRuleCommand(const std::string& rule);

}  // namespace tidewren::doctor
