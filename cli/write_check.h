// Reading back what write and restore wrote. A dive computer may acknowledge
// every write and keep its old bytes; only reading them back tells.
#pragma once

#include <cstdint>
#include <vector>

#include "cli/failure.h"

namespace tidewren::cli {

struct WrittenByte {
  std::uint16_t address;
  std::uint8_t wanted;  // what was written
  std::uint8_t held;    // what reads back
};

// None when every byte reads back as written; otherwise a failed transfer
// naming the first address that differs, and a hint listing what each
// differing address holds now (the memory may hold a mix of old and new).
Failure CheckWritten(const std::vector<WrittenByte>& bytes);

}  // namespace tidewren::cli
