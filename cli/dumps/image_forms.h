// The dive computer's memory 0 to 112 in a ComputerData record as the dump
// files see it: the record's one mapping (divedata/record_image.h), the two
// forms a transfer covers, and the seven words by value.
#pragma once

#include <cstdint>
#include <vector>

#include "divedata/record_image.h"
#include "tidewren/sapi.h"

namespace tidewren::cli {

inline constexpr std::uint16_t kImageLast = divedata::kImageEnd;
using divedata::ImageByte;
using divedata::IsWordByte;
using divedata::IsWordStart;
using divedata::kWordAddresses;
using divedata::SetImageByte;

// Which memory a transfer covers: the plain form reads and writes the blocks
// of the link's plain transfers (30 to 75 and 83 to 112); the extended (EX)
// form all of 0 to 112.
enum class ImageForm { kPlain, kExtended };

bool InForm(ImageForm form, std::uint16_t address);
// Every address of the form, ascending.
std::vector<std::uint16_t> FormAddresses(ImageForm form);

// The word starting at one of kWordAddresses, most significant byte first
// in memory.
std::uint16_t WordValue(const ComputerData& record, std::uint16_t address);
void SetWordValue(ComputerData& record, std::uint16_t address, std::uint16_t value);

}  // namespace tidewren::cli
