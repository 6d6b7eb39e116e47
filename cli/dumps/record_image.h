// The dive computer's memory 0 to 112 as a ComputerData record holds it: bytes
// by address, and seven 16-bit words that the record keeps by value (in host
// order) while the dive computer keeps them most significant byte first.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "tidewren/sapi.h"

namespace tidewren::cli {

inline constexpr std::uint16_t kImageLast = 112;
inline constexpr std::array<std::uint16_t, 7> kWordAddresses{30, 32, 34, 92, 94, 102, 104};

// Which memory a transfer covers: the plain form reads and writes 30 to 75 and
// 83 to 112; the extended (EX) form all of 0 to 112.
enum class ImageForm { kPlain, kExtended };

bool InForm(ImageForm form, std::uint16_t address);
// Every address of the form, ascending.
std::vector<std::uint16_t> FormAddresses(ImageForm form);

// True for the two bytes of each of the seven words.
bool IsWordByte(std::uint16_t address);
bool IsWordStart(std::uint16_t address);

// The byte at a memory address (0 to 112) as the dive computer holds it.
std::uint8_t ImageByte(const ComputerData& record, std::uint16_t address);
void SetImageByte(ComputerData& record, std::uint16_t address, std::uint8_t value);

// The word starting at one of kWordAddresses.
std::uint16_t WordValue(const ComputerData& record, std::uint16_t address);
void SetWordValue(ComputerData& record, std::uint16_t address, std::uint16_t value);

}  // namespace tidewren::cli
