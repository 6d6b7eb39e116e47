// Chosen addresses in the blocks the link reads and writes.
#include "cli/memory_blocks.h"

#include <gtest/gtest.h>

namespace tidewren::cli {
namespace {

// The blocks as (address, length) pairs.
std::vector<std::pair<int, int>> Shape(const std::vector<MemoryBlock>& blocks) {
  std::vector<std::pair<int, int>> shape;
  for (const MemoryBlock& b : blocks) shape.emplace_back(b.address, static_cast<int>(b.bytes.size()));
  return shape;
}

TEST(MemoryBlocks, AGapOrThe33rdByteStartsANewBlock) {
  std::map<std::uint16_t, std::uint8_t> bytes;
  for (int a = 0x10; a < 0x10 + 70; ++a) bytes[static_cast<std::uint16_t>(a)] = static_cast<std::uint8_t>(a);
  bytes[0x24 + 0x100] = 1;  // alone
  bytes[0xFFFE] = 2;        // the memory's last two bytes
  bytes[0xFFFF] = 3;
  const std::vector<MemoryBlock> blocks = SplitIntoBlocks(bytes);
  EXPECT_EQ(Shape(blocks), (std::vector<std::pair<int, int>>{{0x10, 32}, {0x30, 32}, {0x50, 6}, {0x124, 1}, {0xFFFE, 2}}));
  EXPECT_EQ(blocks[1].bytes.front(), 0x30);
  EXPECT_EQ(blocks[4].bytes, (std::vector<std::uint8_t>{2, 3}));
  EXPECT_TRUE(blocks[2].Covers(0x55));
  EXPECT_FALSE(blocks[2].Covers(0x56));
  EXPECT_FALSE(blocks[2].Covers(0x4F));
  EXPECT_EQ(JoinBlocks(blocks), bytes);
  EXPECT_TRUE(SplitIntoBlocks({}).empty());
}

}  // namespace
}  // namespace tidewren::cli
