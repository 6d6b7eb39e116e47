/*
 * Converts between a map of single bytes by address and the contiguous blocks that a transfer can
 * carry.
 */
#include "cli/memory_blocks.h"

#include "cli/values.h"

namespace tidewren::cli {

// The map yields ascending addresses, so comparing with the last block is enough. A gap or a full
// block of kMaxTransfer bytes starts a new one: 0x1E, 0x1F, 0x21 become a block of two at 0x1E and
// one of one at 0x21.
std::vector<MemoryBlock> SplitIntoBlocks(const std::map<std::uint16_t, std::uint8_t>& bytes) {
  std::vector<MemoryBlock> blocks;
  for (const auto& [address, byte] : bytes) {
    const bool continues = !blocks.empty() && blocks.back().bytes.size() < static_cast<std::size_t>(kMaxTransfer) &&
                           blocks.back().address + blocks.back().bytes.size() == address;
    if (!continues) blocks.push_back({address, {}});
    blocks.back().bytes.push_back(byte);
  }
  return blocks;
}

// Where blocks overlap, the byte of the later block wins.
std::map<std::uint16_t, std::uint8_t> JoinBlocks(const std::vector<MemoryBlock>& blocks) {
  std::map<std::uint16_t, std::uint8_t> bytes;
  for (const MemoryBlock& block : blocks) {
    for (std::size_t i = 0; i < block.bytes.size(); ++i) {
      bytes[static_cast<std::uint16_t>(block.address + i)] = block.bytes[i];
    }
  }
  return bytes;
}

}  // namespace tidewren::cli
