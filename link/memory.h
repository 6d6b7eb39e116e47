// Memory access: whether writes are held to the address window, and reading
// one block of the dive computer's memory.
#pragma once

#include <cstdint>

namespace tidewren::link {

struct MemoryAccess {
  std::int32_t ExtendedAddressAccess = 0;
  // 1 once the latest memory write has sent its write command whole: from
  // then on the dive computer may hold the new bytes, whatever became of
  // the reply (sAPI_WriteCommandSent).
  std::int32_t WriteCommandSent = 0;
};

// The process-wide memory access setting.
MemoryAccess& Memory();

// The count data bytes inside ReplyBuffer, or nullptr on failure.
const std::uint8_t* ReadBlock(std::int32_t address, std::int32_t count);

}  // namespace tidewren::link
