/*
 * Translates memory addresses into record offsets, and builds block storing, word swapping and
 * image making on that translation. StoreBlock keeps the arrival order, so a filled record still
 * needs SwapRecordWords to reach its own word order.
 */
#include "divedata/record_image.h"

#include <cstddef>
#include <utility>

namespace tidewren::divedata {

namespace {
// The memory sits in three runs, each after a padding byte but the first.
constexpr std::uint16_t kSecondRunStart = 83;
constexpr std::uint16_t kThirdRunStart = 92;

std::uint8_t* BytesOf(ComputerData* record) { return reinterpret_cast<std::uint8_t*>(record); }
const std::uint8_t* BytesOf(const ComputerData* record) {
  return reinterpret_cast<const std::uint8_t*>(record);
}
}  // namespace

// Address 85 lies in the second run, 85 - 83 = 2 bytes into Memory83To91.
std::size_t RecordOffset(std::uint16_t address) {
  if (address < kSecondRunStart) return offsetof(ComputerData, Memory0To29) + address;
  if (address < kThirdRunStart) return offsetof(ComputerData, Memory83To91) + (address - kSecondRunStart);
  return offsetof(ComputerData, Word92) + (address - kThirdRunStart);
}

// A second call undoes the first, so a filled record takes exactly one.
void SwapRecordWords(ComputerData* record) {
  std::uint8_t* bytes = BytesOf(record);
  for (std::uint16_t address : kWordAddresses) {
    std::swap(bytes[RecordOffset(address)], bytes[RecordOffset(address + 1)]);
  }
}

void StoreBlock(ComputerData* record, const Block& block, const std::uint8_t* bytes) {
  std::uint8_t* out = BytesOf(record);
  for (std::int32_t i = 0; i < block.count; ++i) {
    out[RecordOffset(static_cast<std::uint16_t>(block.address + i))] = bytes[i];
  }
}

MemoryImage ImageOf(const ComputerData& record) {
  const std::uint8_t* bytes = BytesOf(&record);
  MemoryImage image{};
  for (std::uint16_t address = 0; address < kImageSize; ++address) {
    image[address] = bytes[RecordOffset(address)];
  }
  // The swap is done on the copy, which is why the record can stay const.
  for (std::uint16_t address : kWordAddresses) std::swap(image[address], image[address + 1]);
  return image;
}

}  // namespace tidewren::divedata
