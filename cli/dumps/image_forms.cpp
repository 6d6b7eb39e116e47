/*
 * Decides which image addresses a transfer form covers, and reads or writes a word as two
 * neighbouring image bytes, so words and single bytes share one mapping.
 */
#include "cli/dumps/image_forms.h"

namespace tidewren::cli {

bool InForm(ImageForm form, std::uint16_t address) {
  if (address > kImageLast) return false;
  if (form == ImageForm::kExtended) return true;
  using divedata::kBlockB, divedata::kBlockC, divedata::kBlockE;
  return kBlockB.Covers(address) || kBlockC.Covers(address) || kBlockE.Covers(address);
}

std::vector<std::uint16_t> FormAddresses(ImageForm form) {
  std::vector<std::uint16_t> addresses;
  for (std::uint16_t a = 0; a <= kImageLast; ++a) {
    if (InForm(form, a)) addresses.push_back(a);
  }
  return addresses;
}

std::uint16_t WordValue(const ComputerData& record, std::uint16_t address) {
  // The address holds the high byte whatever the host's byte order: 0x12 at 30 and 0x34 at 31 give
  // 0x1234, which is 4660.
  const std::uint8_t low = ImageByte(record, static_cast<std::uint16_t>(address + 1));
  return static_cast<std::uint16_t>(ImageByte(record, address) << 8 | low);
}

void SetWordValue(ComputerData& record, std::uint16_t address, std::uint16_t value) {
  SetImageByte(record, address, static_cast<std::uint8_t>(value >> 8));
  SetImageByte(record, static_cast<std::uint16_t>(address + 1), static_cast<std::uint8_t>(value & 0xFF));
}

}  // namespace tidewren::cli
