// Where each byte of dive computer memory 0 to 112 sits in a ComputerData
// record, and the blocks in which that memory is transferred. The record
// holds the seven 16-bit words least significant byte first, the dive
// computer most significant byte first; every other byte is the same in both.
//
// Header only, the one mapping of the record: the library's computer-data
// transfers use it, and so does tidewren-cli for its dump files, which
// cannot reach the library's hidden symbols.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "tidewren/sapi.h"

namespace tidewren::divedata {

inline constexpr std::uint16_t kImageEnd = 112;  // last memory address in the record
inline constexpr std::size_t kImageSize = kImageEnd + 1;

// The memory image in the computer's order (words most significant byte first).
using MemoryImage = std::array<std::uint8_t, kImageSize>;

// The record offset of memory address 0..112, as the address's byte arrives
// from the computer (before the words are swapped); the padding bytes between
// the groups are never an address's home.
inline std::size_t RecordOffset(std::uint16_t address) {
  // The memory sits in three runs, each after a padding byte but the first.
  constexpr std::uint16_t kSecondRunStart = 83;
  constexpr std::uint16_t kThirdRunStart = 92;
  if (address < kSecondRunStart) return offsetof(ComputerData, Memory0To29) + address;
  if (address < kThirdRunStart) return offsetof(ComputerData, Memory83To91) + (address - kSecondRunStart);
  return offsetof(ComputerData, Word92) + (address - kThirdRunStart);
}

// Memory addresses of the seven 16-bit words.
inline constexpr std::array<std::uint16_t, 7> kWordAddresses = {30, 32, 34, 92, 94, 102, 104};

inline bool IsWordStart(std::uint16_t address) {
  return std::find(kWordAddresses.begin(), kWordAddresses.end(), address) != kWordAddresses.end();
}
// True for both bytes of each of the seven words.
inline bool IsWordByte(std::uint16_t address) {
  return IsWordStart(address) || (address > 0 && IsWordStart(static_cast<std::uint16_t>(address - 1)));
}

// A run of memory that one read or write command transfers.
struct Block {
  std::uint16_t address;
  std::int32_t count;

  bool Covers(std::uint16_t a) const { return a >= address && a - address < count; }
};
inline constexpr Block kBlockA{0, 30};    // extended forms only, with extended access on
inline constexpr Block kBlockB{30, 14};
inline constexpr Block kBlockC{44, 32};
inline constexpr Block kBlockD{74, 9};    // extended forms only
inline constexpr Block kBlockE{83, 30};
inline constexpr Block kBlockF{106, 6};   // extended forms only

inline std::uint8_t* BytesOf(ComputerData* record) { return reinterpret_cast<std::uint8_t*>(record); }
inline const std::uint8_t* BytesOf(const ComputerData* record) {
  return reinterpret_cast<const std::uint8_t*>(record);
}

// Reverses the two bytes of each of the seven words of the record, in place.
inline void SwapRecordWords(ComputerData* record) {
  std::uint8_t* bytes = BytesOf(record);
  for (std::uint16_t address : kWordAddresses) {
    std::swap(bytes[RecordOffset(address)], bytes[RecordOffset(address + 1)]);
  }
}

// Copies a block's bytes, as the computer holds them, to their record offsets.
inline void StoreBlock(ComputerData* record, const Block& block, const std::uint8_t* bytes) {
  std::uint8_t* out = BytesOf(record);
  for (std::int32_t i = 0; i < block.count; ++i) {
    out[RecordOffset(static_cast<std::uint16_t>(block.address + i))] = bytes[i];
  }
}

// The record offset that holds the computer's byte at `address` once the
// words are in the record's order: a word's two bytes trade places.
inline std::size_t HeldOffset(std::uint16_t address) {
  if (IsWordStart(address)) return RecordOffset(address + 1);
  if (IsWordByte(address)) return RecordOffset(address - 1);
  return RecordOffset(address);
}

// The byte at a memory address (0 to 112) as the dive computer holds it.
inline std::uint8_t ImageByte(const ComputerData& record, std::uint16_t address) {
  return BytesOf(&record)[HeldOffset(address)];
}
inline void SetImageByte(ComputerData& record, std::uint16_t address, std::uint8_t value) {
  BytesOf(&record)[HeldOffset(address)] = value;
}

// The record's memory bytes in the computer's order, the record left alone.
inline MemoryImage ImageOf(const ComputerData& record) {
  MemoryImage image{};
  for (std::uint16_t address = 0; address < kImageSize; ++address) image[address] = ImageByte(record, address);
  return image;
}

}  // namespace tidewren::divedata
