#include "sim/command.h"

#include <cstdio>


namespace tidewren::sim {

std::uint16_t Command::Address() const {
  return static_cast<std::uint16_t>((bytes.at(1) << 8) | bytes.at(2));
}

bool Command::IsProbe() const {
  return kind == CommandKind::Read && Address() == protocol::kProbeAddress && Count() == protocol::kProbeCount;
}

std::string AddressAndCount(std::uint16_t address, std::uint8_t count) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%04X \u00D7%u", static_cast<unsigned>(address), static_cast<unsigned>(count));
  return text;
}

std::string Describe(const Command& c) {
  switch (c.kind) {
    case CommandKind::Read:
      return c.IsProbe() ? "probe (read " + AddressAndCount(c.Address(), c.Count()) + ")"
                         : "read " + AddressAndCount(c.Address(), c.Count());
    case CommandKind::WriteEnable:
      return "write-enable";
    case CommandKind::Write:
      return "write " + AddressAndCount(c.Address(), c.Count());
    case CommandKind::FirstDive:
      return "dive request (first)";
    case CommandKind::NextDive:
      return "dive request (next)";
    case CommandKind::Invalid:
      return "ignored: " + c.problem;
    case CommandKind::Unknown:
      return "skipped: " + c.problem;
    case CommandKind::Incomplete:
      return "dropped: " + c.problem;
  }
  return "?";
}

}  // namespace tidewren::sim
