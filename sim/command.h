// The commands a host sends, as the device recognises them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "link/protocol.h"

namespace tidewren::sim {

enum class CommandKind {
  kRead, kWriteEnable, kWrite, kFirstDive, kNextDive,
  kInvalid,     // complete but not to be answered: bad checksum, count or key
  kUnknown,     // unknown first byte or impossible write count: the rest is skipped
  kIncomplete,  // its bytes stopped coming
};

struct Command {
  CommandKind kind = CommandKind::kInvalid;
  std::vector<std::uint8_t> bytes;  // as received, checksum included
  std::int64_t endNs = 0;           // arrival of its last byte
  std::string problem;              // why it is not answered

  std::uint16_t Address() const;               // Read and Write
  std::uint8_t Count() const { return bytes.at(3); }  // Read and Write
  bool IsProbe() const;                        // a read of one byte at 0x24
};

// One line of text saying what a command is, for the traffic log, in the
// words of the host's packet trace ("probe (read 0x0024 ×1)").
std::string Describe(const Command& command);

// "0x0024 ×1": an address and a count, as the host's packet trace writes them.
std::string AddressAndCount(std::uint16_t address, std::uint8_t count);

}  // namespace tidewren::sim
