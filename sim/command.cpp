/*
 * Interprets the raw bytes of a parsed command and puts it into words for the log. The address and
 * count are read from fixed positions that only read and write commands are sure to have, so the
 * kind is looked at first.
 */
#include "sim/command.h"

#include <cstdio>


namespace tidewren::sim {

std::uint16_t Command::Address() const {
  // The high byte comes first: 05 00 24 gives 0x0024. A command too short for this makes at()
  // throw.
  return static_cast<std::uint16_t>((bytes.at(1) << 8) | bytes.at(2));
}

bool Command::IsProbe() const {
  // The test of the kind must stay first, as it keeps the other two from reading bytes that
  // shorter commands lack.
  return kind == CommandKind::kRead && Address() == protocol::kProbeAddress && Count() == protocol::kProbeCount;
}

std::string AddressAndCount(std::uint16_t address, std::uint8_t count) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%04X \u00D7%u", static_cast<unsigned>(address), static_cast<unsigned>(count));
  return text;
}

std::string Describe(const Command& c) {
  switch (c.kind) {
    case CommandKind::kRead:
      return c.IsProbe() ? "probe (read " + AddressAndCount(c.Address(), c.Count()) + ")"
                         : "read " + AddressAndCount(c.Address(), c.Count());
    case CommandKind::kWriteEnable:
      return "write-enable";
    case CommandKind::kWrite:
      return "write " + AddressAndCount(c.Address(), c.Count());
    case CommandKind::kFirstDive:
      return "dive request (first)";
    case CommandKind::kNextDive:
      return "dive request (next)";
    case CommandKind::kInvalid:
      return "ignored: " + c.problem;
    case CommandKind::kUnknown:
      return "skipped: " + c.problem;
    case CommandKind::kIncomplete:
      return "dropped: " + c.problem;
  }
  return "?";
}

}  // namespace tidewren::sim
