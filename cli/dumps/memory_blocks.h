// Chosen memory addresses as the link reads and writes them: runs of
// consecutive addresses of at most 32 bytes each (kMaxTransfer).
#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace tidewren::cli {

struct MemoryBlock {
  std::uint16_t address = 0;
  std::vector<std::uint8_t> bytes;

  bool Covers(std::uint16_t a) const { return a >= address && a - address < static_cast<int>(bytes.size()); }
};

// The addresses with their bytes, in ascending blocks: a gap or a block's
// 32nd byte starts the next one.
std::vector<MemoryBlock> SplitIntoBlocks(const std::map<std::uint16_t, std::uint8_t>& bytes);

// The blocks' addresses with their bytes.
std::map<std::uint16_t, std::uint8_t> JoinBlocks(const std::vector<MemoryBlock>& blocks);

// The fewest blocks that hold every one of `changed` (ascending addresses of
// `image`), each with `image`'s bytes: a block starts and ends at a changed
// address and spans only addresses `image` holds, so it never writes where
// the image says nothing. Unchanged bytes between two changes of one block
// go with it: writing them again costs bytes, where a block of their own
// would cost another write-enable and write.
std::vector<MemoryBlock> BlocksHolding(const std::map<std::uint16_t, std::uint8_t>& image,
                                       const std::vector<std::uint16_t>& changed);

}  // namespace tidewren::cli
