// Reading back what write and restore wrote. A dive computer may acknowledge
// every write and keep its old bytes; only reading them back tells.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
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

// After a write of `written` at `address` that failed: none when its write
// command never left; otherwise what the bytes hold now, read back once by
// the read-back's rule (procedures/read_back.h) unless the line itself
// failed or a stop came: "the 2 bytes at 0x0040 hold what was written",
// "... still hold what they held", "... hold other bytes: 0x0041 holds
// 0x12, not 0x34", or that what they hold is not known. `before`: what they
// held, empty when not known. The link's error stays the write's.
struct HeldBytes {
  std::string text;
  bool known = false;  // read back
};
std::optional<HeldBytes> HeldAfterFailedWrite(std::uint16_t address, std::span<const std::uint8_t> written,
                                              std::span<const std::uint8_t> before);

// The hints of a write that failed after its command had left: what the
// memory holds (`held`; `known`: it was read back), or, after a stop, that
// the write may have reached the dive computer. `seeAndUndo` says how to see
// what it holds and how to put back what it held; it is added whenever that
// is not known.
std::vector<std::string> WriteWentOutHints(const std::string& held, bool known, const std::string& seeAndUndo);

}  // namespace tidewren::cli
