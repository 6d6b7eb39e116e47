#include "cli/dumps/record_image.h"

#include <algorithm>

// This reading of the record is kept apart from the library's own
// (divedata/record_image.*) on purpose, as an independent check of the
// record's layout:
// - the CLI uses the library only through its C interface; the library's
//   address-to-offset table is compiled into it with hidden symbols, and
//   sharing it would tie this program to the library's internals;
// - the two are written differently: the library places memory by byte offset
//   and swaps the words byte by byte, this file goes through the named fields
//   of ComputerData and takes the words by value. A slip in either shows as a
//   dump that differs from the dive computer's memory, which the transfer
//   tests of tidewren-cli compare address by address against the emulator.

namespace tidewren::cli {

namespace {

// The record's byte for an address that is not part of a word, or nullptr.
template <typename Record>
auto PlainByte(Record& r, std::uint16_t a) -> decltype(&r.ModelCode) {
  if (a <= 29) return &r.Memory0To29[a];
  if (a == 36) return &r.ModelCode;
  if (a >= 37 && a <= 43) return &r.Memory37To43[a - 37];
  if (a >= 44 && a <= 75) return &r.Memory44To75[a - 44];
  if (a >= 76 && a <= 82) return &r.Memory76To82[a - 76];
  if (a >= 83 && a <= 91) return &r.Memory83To91[a - 83];
  if (a >= 96 && a <= 101) return &r.Memory96To101[a - 96];
  if (a >= 106 && a <= 111) return &r.Memory106To111[a - 106];
  if (a == 112) return &r.Memory112;
  return nullptr;
}

std::uint16_t WordStartOf(std::uint16_t address) { return IsWordStart(address) ? address : address - 1; }

}  // namespace

bool InForm(ImageForm form, std::uint16_t address) {
  if (address > kImageLast) return false;
  if (form == ImageForm::kExtended) return true;
  return (address >= 30 && address <= 75) || address >= 83;
}

std::vector<std::uint16_t> FormAddresses(ImageForm form) {
  std::vector<std::uint16_t> addresses;
  for (std::uint16_t a = 0; a <= kImageLast; ++a) {
    if (InForm(form, a)) addresses.push_back(a);
  }
  return addresses;
}

bool IsWordStart(std::uint16_t address) {
  return std::find(kWordAddresses.begin(), kWordAddresses.end(), address) != kWordAddresses.end();
}

bool IsWordByte(std::uint16_t address) { return IsWordStart(address) || (address > 0 && IsWordStart(address - 1)); }

std::uint16_t WordValue(const ComputerData& r, std::uint16_t address) {
  switch (address) {
    case 30: return r.Word30;
    case 32: return r.Word32;
    case 34: return r.Word34;
    case 92: return r.Word92;
    case 94: return r.Word94;
    case 102: return r.Word102;
    case 104: return r.Word104;
    default: return 0;
  }
}

void SetWordValue(ComputerData& r, std::uint16_t address, std::uint16_t value) {
  switch (address) {
    case 30: r.Word30 = value; break;
    case 32: r.Word32 = value; break;
    case 34: r.Word34 = value; break;
    case 92: r.Word92 = value; break;
    case 94: r.Word94 = value; break;
    case 102: r.Word102 = value; break;
    case 104: r.Word104 = value; break;
    default: break;
  }
}

std::uint8_t ImageByte(const ComputerData& record, std::uint16_t address) {
  if (IsWordByte(address)) {
    const std::uint16_t start = WordStartOf(address);
    const std::uint16_t value = WordValue(record, start);
    return static_cast<std::uint8_t>(address == start ? value >> 8 : value & 0xFF);
  }
  const std::uint8_t* byte = PlainByte(record, address);
  return byte == nullptr ? 0 : *byte;
}

void SetImageByte(ComputerData& record, std::uint16_t address, std::uint8_t value) {
  if (IsWordByte(address)) {
    const std::uint16_t start = WordStartOf(address);
    const std::uint16_t word = WordValue(record, start);
    SetWordValue(record, start,
                 address == start ? static_cast<std::uint16_t>((value << 8) | (word & 0xFF))
                                  : static_cast<std::uint16_t>((word & 0xFF00) | value));
    return;
  }
  if (std::uint8_t* byte = PlainByte(record, address)) *byte = value;
}

}  // namespace tidewren::cli
