// The byte offsets of the records that cross the C interface are part of that
// interface. With 4-byte pointers they are fixed; with wider pointers the
// fields keep their order and widths and the offsets follow, with no gap.
// Only C headers, so the 4-byte case can be checked with any target's
// compiler (clang -target i386-linux-gnu -ffreestanding -fsyntax-only).
#include <stddef.h>
#include <stdint.h>

#include "tidewren/sapi.h"

namespace {

template <typename Field>
constexpr bool HasWidth(size_t width) {
  return sizeof(Field) == width;
}

constexpr bool DiveRecordFieldsHaveTheirWidths() {
  return HasWidth<decltype(DiveRecord::Next)>(sizeof(void*)) &&
         HasWidth<decltype(DiveRecord::Profile)>(sizeof(void*)) &&
         HasWidth<decltype(DiveRecord::ProfileLength)>(4) && HasWidth<decltype(DiveRecord::Header)>(14) &&
         HasWidth<decltype(DiveRecord::Trailer)>(4) && HasWidth<decltype(DiveRecord::Unused)>(2);
}

constexpr bool ComputerDataFieldsHaveTheirWidths() {
  return HasWidth<decltype(ComputerData::DiveList)>(sizeof(void*)) &&
         HasWidth<decltype(ComputerData::DiveCount)>(2) && HasWidth<decltype(ComputerData::Memory0To29)>(30) &&
         HasWidth<decltype(ComputerData::Word30)>(2) && HasWidth<decltype(ComputerData::Word32)>(2) &&
         HasWidth<decltype(ComputerData::Word34)>(2) && HasWidth<decltype(ComputerData::ModelCode)>(1) &&
         HasWidth<decltype(ComputerData::Memory37To43)>(7) && HasWidth<decltype(ComputerData::Memory44To75)>(32) &&
         HasWidth<decltype(ComputerData::Memory76To82)>(7) && HasWidth<decltype(ComputerData::Padding89)>(1) &&
         HasWidth<decltype(ComputerData::Memory83To91)>(9) && HasWidth<decltype(ComputerData::Padding99)>(1) &&
         HasWidth<decltype(ComputerData::Word92)>(2) && HasWidth<decltype(ComputerData::Word94)>(2) &&
         HasWidth<decltype(ComputerData::Memory96To101)>(6) && HasWidth<decltype(ComputerData::Word102)>(2) &&
         HasWidth<decltype(ComputerData::Word104)>(2) && HasWidth<decltype(ComputerData::Memory106To111)>(6) &&
         HasWidth<decltype(ComputerData::Memory112)>(1);
}

static_assert(DiveRecordFieldsHaveTheirWidths());
static_assert(ComputerDataFieldsHaveTheirWidths());

// The offsets with 4-byte pointers; `shift` is what wider pointers add
// (once for each pointer ahead of the field).
constexpr bool DiveRecordAt(size_t shift) {
  return offsetof(DiveRecord, Next) == 0 && offsetof(DiveRecord, Profile) == 4 + shift &&
         offsetof(DiveRecord, ProfileLength) == 8 + 2 * shift && offsetof(DiveRecord, Header) == 12 + 2 * shift &&
         offsetof(DiveRecord, Trailer) == 26 + 2 * shift && offsetof(DiveRecord, Unused) == 30 + 2 * shift &&
         sizeof(DiveRecord) == 32 + 2 * shift;
}

constexpr bool ComputerDataAt(size_t shift) {
  return offsetof(ComputerData, DiveList) == 0 && offsetof(ComputerData, DiveCount) == 4 + shift &&
         offsetof(ComputerData, Memory0To29) == 6 + shift && offsetof(ComputerData, Word30) == 36 + shift &&
         offsetof(ComputerData, Word32) == 38 + shift && offsetof(ComputerData, Word34) == 40 + shift &&
         offsetof(ComputerData, ModelCode) == 42 + shift && offsetof(ComputerData, Memory37To43) == 43 + shift &&
         offsetof(ComputerData, Memory44To75) == 50 + shift && offsetof(ComputerData, Memory76To82) == 82 + shift &&
         offsetof(ComputerData, Padding89) == 89 + shift && offsetof(ComputerData, Memory83To91) == 90 + shift &&
         offsetof(ComputerData, Padding99) == 99 + shift && offsetof(ComputerData, Word92) == 100 + shift &&
         offsetof(ComputerData, Word94) == 102 + shift && offsetof(ComputerData, Memory96To101) == 104 + shift &&
         offsetof(ComputerData, Word102) == 110 + shift && offsetof(ComputerData, Word104) == 112 + shift &&
         offsetof(ComputerData, Memory106To111) == 114 + shift && offsetof(ComputerData, Memory112) == 120 + shift;
}

constexpr bool RecordsHaveTheirLayout() {
  if constexpr (sizeof(void*) == 4) {
    return DiveRecordAt(0) && ComputerDataAt(0);
  } else {
    return DiveRecordAt(sizeof(void*) - 4) && ComputerDataAt(sizeof(void*) - 4);
  }
}

static_assert(RecordsHaveTheirLayout(), "DiveRecord and ComputerData keep the interface's byte offsets");

}  // namespace
