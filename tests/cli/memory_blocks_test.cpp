// Chosen addresses in the blocks the link reads and writes.
#include "cli/dumps/memory_blocks.h"

#include <gtest/gtest.h>

namespace tidewren::cli {
namespace {

// The blocks as (address, length) pairs.
std::vector<std::pair<int, int>> Shape(const std::vector<MemoryBlock>& blocks) {
  std::vector<std::pair<int, int>> shape;
  // Both numbers become int, so that the expected pairs can be written as plain literals.
  for (const MemoryBlock& b : blocks) shape.emplace_back(b.address, static_cast<int>(b.bytes.size()));
  return shape;
}

TEST(MemoryBlocks, AGapOrThe33rdByteStartsANewBlock) {
  std::map<std::uint16_t, std::uint8_t> bytes;
  // 70 bytes in a row split into 32 + 32 + 6, which puts the block starts at 0x10, 0x30 and 0x50.
  for (int a = 0x10; a < 0x10 + 70; ++a) bytes[static_cast<std::uint16_t>(a)] = static_cast<std::uint8_t>(a);
  bytes[0x24 + 0x100] = 1;  // alone
  // The address after this block would be 0x10000, which does not fit in 16 bits; an end kept in
  // that type would wrap to 0.
  bytes[0xFFFE] = 2;        // the memory's last two bytes
  bytes[0xFFFF] = 3;
  const std::vector<MemoryBlock> blocks = SplitIntoBlocks(bytes);
  EXPECT_EQ(Shape(blocks), (std::vector<std::pair<int, int>>{{0x10, 32}, {0x30, 32}, {0x50, 6}, {0x124, 1}, {0xFFFE, 2}}));
  EXPECT_EQ(blocks[1].bytes.front(), 0x30);
  EXPECT_EQ(blocks[4].bytes, (std::vector<std::uint8_t>{2, 3}));
  // Six bytes from 0x50 reach 0x55, so 0x56 is the first address outside.
  EXPECT_TRUE(blocks[2].Covers(0x55));
  EXPECT_FALSE(blocks[2].Covers(0x56));
  EXPECT_FALSE(blocks[2].Covers(0x4F));
  // Splitting must lose nothing: joined again, the blocks give the same map.
  EXPECT_EQ(JoinBlocks(blocks), bytes);
  EXPECT_TRUE(SplitIntoBlocks({}).empty());
}

// An image of 0x1E to 0x4B and 0x53 to 0x70 (the plain dump's addresses),
// each byte its own address.
std::map<std::uint16_t, std::uint8_t> PlainImage() {
  std::map<std::uint16_t, std::uint8_t> image;
  for (int a = 0x1E; a <= 0x70; ++a) {
    // Leaves out 0x4C to 0x52, the hole that no block may span.
    if (a <= 0x4B || a >= 0x53) image[static_cast<std::uint16_t>(a)] = static_cast<std::uint8_t>(a);
  }
  return image;
}

// A block runs from one changed byte to the last one within 32 bytes of its start. 0x1E to 0x3D is
// exactly 32 and stays together; 0x3E would be the 33rd, so two blocks of one byte result. In the
// last row 0x45 is 37 past 0x20 and starts a block of 7, and the hole before 0x53 makes 0x60 start
// another.
TEST(MemoryBlocks, TheFewestBlocksThatHoldEveryChange) {
  struct Case {
    const char* name;
    std::vector<std::uint16_t> changed;
    std::vector<std::pair<int, int>> shape;
  } cases[] = {
      {"nothing", {}, {}},
      {"one byte", {0x40}, {{0x40, 1}}},
      {"two bytes of one transfer, the bytes between them with them", {0x1E, 0x3D}, {{0x1E, 32}}},
      {"the 33rd byte starts the next", {0x1E, 0x3E}, {{0x1E, 1}, {0x3E, 1}}},
      {"never across addresses the image lacks", {0x4B, 0x53}, {{0x4B, 1}, {0x53, 1}}},
      {"each block from a change", {0x20, 0x21, 0x45, 0x4B, 0x60, 0x70}, {{0x20, 2}, {0x45, 7}, {0x60, 17}}},
  };
  const std::map<std::uint16_t, std::uint8_t> image = PlainImage();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<MemoryBlock> blocks = BlocksHolding(image, c.changed);
    EXPECT_EQ(Shape(blocks), c.shape);
    for (const MemoryBlock& block : blocks) {
      // In this image value and address are equal, so a byte taken from the wrong place shows up,
      // including the unchanged ones between two changes.
      for (std::size_t i = 0; i < block.bytes.size(); ++i) EXPECT_EQ(block.bytes[i], block.address + i);
    }
  }
}

}  // namespace
}  // namespace tidewren::cli
