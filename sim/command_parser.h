// Cuts the bytes a host sends into commands. A command whose bytes stop
// coming for longer than the gap is dropped. After an unknown first byte, or
// a write whose count is impossible (so its length is unknown), every byte is
// skipped until the line has been quiet for the gap.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/command.h"

namespace tidewren::sim {

class CommandParser {
 public:
  explicit CommandParser(std::int64_t gapNs) : gapNs_(gapNs) {}

  // Takes one byte that arrived at atNs (never earlier than the one before);
  // returns the commands it ends: a dropped incomplete one and/or the one it completes.
  std::vector<Command> Feed(std::int64_t atNs, std::uint8_t value);
  void Reset();

 private:
  // Total length of the command begun in bytes_, 0 while unknown, -1 if it cannot be known.
  int ExpectedLength() const;
  Command Finish(std::int64_t atNs);
  Command Fail(CommandKind kind, std::int64_t atNs, std::string problem);

  std::int64_t gapNs_;
  std::vector<std::uint8_t> bytes_;
  std::int64_t lastByteNs_ = 0;
  bool skipping_ = false;
  bool started_ = false;  // a byte has come since the last reset
};

}  // namespace tidewren::sim
