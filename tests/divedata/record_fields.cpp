#include "tests/divedata/record_fields.h"

namespace tidewren::testing {

namespace {

// The record's byte for an address that is not part of a word, or nullptr.
template <typename Record>
auto PlainField(Record& r, std::uint16_t a) -> decltype(&r.ModelCode) {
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

// The word whose bytes take in the address, and whether the address is its
// first (most significant) byte; nullptr for an address outside the words.
template <typename Record>
auto WordField(Record& r, std::uint16_t a, bool& high) -> decltype(&r.Word30) {
  high = a % 2 == 0;
  switch (a - (high ? 0 : 1)) {
    case 30: return &r.Word30;
    case 32: return &r.Word32;
    case 34: return &r.Word34;
    case 92: return &r.Word92;
    case 94: return &r.Word94;
    case 102: return &r.Word102;
    case 104: return &r.Word104;
    default: return nullptr;
  }
}

}  // namespace

std::uint8_t FieldByte(const ComputerData& record, std::uint16_t address) {
  bool high = false;
  if (const std::uint16_t* word = WordField(record, address, high)) {
    return static_cast<std::uint8_t>(high ? *word >> 8 : *word & 0xFF);
  }
  const std::uint8_t* byte = PlainField(record, address);
  return byte == nullptr ? 0 : *byte;
}

void SetFieldByte(ComputerData& record, std::uint16_t address, std::uint8_t value) {
  bool high = false;
  if (std::uint16_t* word = WordField(record, address, high)) {
    *word = high ? static_cast<std::uint16_t>(value << 8 | (*word & 0x00FF))
                 : static_cast<std::uint16_t>((*word & 0xFF00) | value);
    return;
  }
  if (std::uint8_t* byte = PlainField(record, address)) *byte = value;
}

}  // namespace tidewren::testing
