#include "sim/command.h"

#include <cstdio>

#include "sim/memory.h"

namespace tidewren::sim {

std::uint16_t Command::Address() const {
  return static_cast<std::uint16_t>((bytes.at(1) << 8) | bytes.at(2));
}

bool Command::IsProbe() const {
  return kind == CommandKind::Read && Address() == kModelAddress && Count() == 1;
}

namespace {

std::string AddressText(const Command& c) {
  char text[64];
  std::snprintf(text, sizeof text, "%u byte%s at 0x%04X", static_cast<unsigned>(c.Count()),
                c.Count() == 1 ? "" : "s", static_cast<unsigned>(c.Address()));
  return text;
}

}  // namespace

std::string Describe(const Command& c) {
  switch (c.kind) {
    case CommandKind::Read:
      return "read " + AddressText(c) + (c.IsProbe() ? " (probe)" : "");
    case CommandKind::WriteEnable:
      return "write-enable";
    case CommandKind::Write:
      return "write " + AddressText(c);
    case CommandKind::FirstDive:
      return "first dive";
    case CommandKind::NextDive:
      return "next dive";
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
