/*
 * Cuts address-to-byte maps into runs short enough for one transfer and joins runs back into a
 * map. Splitting keeps exactly the given addresses, while BlocksHolding may add unchanged image
 * bytes to bridge two changes.
 */
#include "cli/dumps/memory_blocks.h"

#include "cli/values.h"

namespace tidewren::cli {

std::vector<MemoryBlock> SplitIntoBlocks(const std::map<std::uint16_t, std::uint8_t>& bytes) {
  std::vector<MemoryBlock> blocks;
  for (const auto& [address, byte] : bytes) {
    // The map iterates in ascending order, so only the last block can grow: 40 bytes from address
    // 0 give 32 at 0 and 8 at 32.
    const bool continues = !blocks.empty() && blocks.back().bytes.size() < static_cast<std::size_t>(kMaxTransfer) &&
                           blocks.back().address + blocks.back().bytes.size() == address;
    if (!continues) blocks.push_back({address, {}});
    blocks.back().bytes.push_back(byte);
  }
  return blocks;
}

std::map<std::uint16_t, std::uint8_t> JoinBlocks(const std::vector<MemoryBlock>& blocks) {
  std::map<std::uint16_t, std::uint8_t> bytes;
  for (const MemoryBlock& block : blocks) {
    for (std::size_t i = 0; i < block.bytes.size(); ++i) {
      // Where blocks overlap, the later block's byte wins.
      bytes[static_cast<std::uint16_t>(block.address + i)] = block.bytes[i];
    }
  }
  return bytes;
}

namespace {

// True when `image` holds every address after `last` up to `next`.
bool HoldsEveryAddressUpTo(const std::map<std::uint16_t, std::uint8_t>& image, std::uint16_t last, std::uint16_t next) {
  // The counter is an int because a 16-bit one would wrap and never end when next is 0xFFFF.
  for (int a = last + 1; a <= next; ++a) {
    if (image.count(static_cast<std::uint16_t>(a)) == 0) return false;
  }
  return true;
}

}  // namespace

std::vector<MemoryBlock> BlocksHolding(const std::map<std::uint16_t, std::uint8_t>& image,
                                       const std::vector<std::uint16_t>& changed) {
  std::vector<MemoryBlock> blocks;
  for (std::uint16_t a : changed) {
    if (!blocks.empty()) {
      MemoryBlock& block = blocks.back();
      const auto last = static_cast<std::uint16_t>(block.address + block.bytes.size() - 1);
      // In a block starting at 10, a change at 41 still fits as byte 32; one at 42 opens a new
      // block.
      if (a - block.address < kMaxTransfer && HoldsEveryAddressUpTo(image, last, a)) {
        for (int b = last + 1; b <= a; ++b) block.bytes.push_back(image.at(static_cast<std::uint16_t>(b)));
        continue;
      }
    }
    blocks.push_back({a, {image.at(a)}});
  }
  return blocks;
}

}  // namespace tidewren::cli
