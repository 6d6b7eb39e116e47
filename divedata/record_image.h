// Where each byte of dive computer memory 0 to 112 sits in a ComputerData
// record, and the blocks in which that memory is transferred. tidewren-cli
// reads the record on its own (cli/dumps/record_image.cpp), as a cross-check.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "tidewren/sapi.h"

namespace tidewren::divedata {

inline constexpr std::uint16_t kImageEnd = 112;  // last memory address in the record
inline constexpr std::size_t kImageSize = kImageEnd + 1;

// The memory image in the computer's order (words most significant byte first).
using MemoryImage = std::array<std::uint8_t, kImageSize>;

// The record offset of memory address 0..112; the padding bytes between the
// groups are never an address's home.
std::size_t RecordOffset(std::uint16_t address);

// Memory addresses of the seven 16-bit words.
inline constexpr std::array<std::uint16_t, 7> kWordAddresses = {30, 32, 34, 92, 94, 102, 104};

// A run of memory that one read or write command transfers.
struct Block {
  std::uint16_t address;
  std::int32_t count;
};
inline constexpr Block kBlockA{0, 30};    // extended forms only, with extended access on
inline constexpr Block kBlockB{30, 14};
inline constexpr Block kBlockC{44, 32};
inline constexpr Block kBlockD{74, 9};    // extended forms only
inline constexpr Block kBlockE{83, 30};
inline constexpr Block kBlockF{106, 6};   // extended forms only

// Reverses the two bytes of each of the seven words of the record, in place.
void SwapRecordWords(ComputerData* record);

// Copies a block's bytes, as the computer holds them, to their record offsets.
void StoreBlock(ComputerData* record, const Block& block, const std::uint8_t* bytes);

// The record's memory bytes in the computer's order, the record left alone.
MemoryImage ImageOf(const ComputerData& record);

}  // namespace tidewren::divedata
