// The record's one mapping (divedata/record_image.h) held against a second
// reading through the named fields (record_fields.h) over the whole record,
// and a word whose bytes are placed by hand. The named fields hold the words
// by value, which is least significant byte first on the little-endian
// machines the record's layout is made for.
#include "divedata/record_image.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "tests/divedata/record_fields.h"

namespace tidewren::divedata {
namespace {

using tidewren::testing::FieldByte;
using tidewren::testing::SetFieldByte;

std::uint8_t MemoryByte(std::uint16_t address) { return static_cast<std::uint8_t>(0x80 + address * 7); }

// Every byte of the record different, padding included, so that an address
// read from the wrong offset shows.
ComputerData Patterned() {
  ComputerData record{};
  std::uint8_t* bytes = BytesOf(&record);
  for (std::size_t i = 0; i < sizeof record; ++i) bytes[i] = static_cast<std::uint8_t>(0x40 + i * 3);
  record.DiveList = nullptr;
  return record;
}

void ExpectSameBytes(const ComputerData& actual, const ComputerData& expected) {
  for (std::size_t offset = 0; offset < sizeof actual; ++offset) {
    EXPECT_EQ(BytesOf(&actual)[offset], BytesOf(&expected)[offset]) << "record offset " << offset;
  }
}

TEST(RecordImage, ReadsEveryAddressFromTheFieldThatHoldsIt) {
  const ComputerData record = Patterned();
  const MemoryImage image = ImageOf(record);
  for (std::uint16_t a = 0; a <= kImageEnd; ++a) {
    EXPECT_EQ(ImageByte(record, a), FieldByte(record, a)) << "address " << a;
    EXPECT_EQ(image[a], FieldByte(record, a)) << "address " << a;
  }
}

TEST(RecordImage, WritesEveryAddressIntoTheFieldThatHoldsItAndNoPadding) {
  ComputerData viaImage{};
  ComputerData viaFields{};
  for (std::uint16_t a = 0; a <= kImageEnd; ++a) {
    SetImageByte(viaImage, a, MemoryByte(a));
    SetFieldByte(viaFields, a, MemoryByte(a));
  }
  ExpectSameBytes(viaImage, viaFields);
  EXPECT_EQ(viaImage.Padding89, 0);
  EXPECT_EQ(viaImage.Padding99, 0);
}

// A download stores each block as it comes and then swaps the words.
TEST(RecordImage, DownloadedBlocksLandInTheFieldsThatHoldThem) {
  MemoryImage memory{};
  for (std::uint16_t a = 0; a <= kImageEnd; ++a) memory[a] = MemoryByte(a);
  ComputerData downloaded{};
  for (const Block& block : {kBlockA, kBlockB, kBlockC, kBlockD, kBlockE, kBlockF}) {
    StoreBlock(&downloaded, block, memory.data() + block.address);
  }
  SwapRecordWords(&downloaded);
  ComputerData expected{};
  for (std::uint16_t a = 0; a <= kImageEnd; ++a) SetFieldByte(expected, a, memory[a]);
  ExpectSameBytes(downloaded, expected);
  EXPECT_EQ(ImageOf(downloaded), memory);
}

TEST(RecordImage, WordsAreHeldByValueAndSentHighByteFirst) {
  ComputerData record{};
  record.Word30 = 0x1234;
  record.Word104 = 0xBEEF;
  EXPECT_EQ(ImageByte(record, 30), 0x12);
  EXPECT_EQ(ImageByte(record, 31), 0x34);
  EXPECT_EQ(ImageByte(record, 104), 0xBE);
  EXPECT_EQ(ImageByte(record, 105), 0xEF);
  SetImageByte(record, 31, 0x99);
  EXPECT_EQ(record.Word30, 0x1299);
}

}  // namespace
}  // namespace tidewren::divedata
