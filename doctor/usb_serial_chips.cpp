/*
 * Looks up USB serial chips by vendor and product id in a fixed table. The table has static
 * storage, so the span and the pointers handed out stay valid for the whole run.
 */
#include "doctor/usb_serial_chips.h"

#include <array>
#include <cctype>

namespace tidewren::doctor {

namespace {

// Ids must be in lower case, since SameHex folds only the caller's side. The size must equal the
// number of rows: a spare row would hold null pointers, which SameHex would read through.
constexpr std::array<UsbSerialChip, 15> kChips{{
    {"0403", "6001", "FT232R", "ftdi_sio"},
    {"0403", "6010", "FT2232", "ftdi_sio"},
    {"0403", "6011", "FT4232", "ftdi_sio"},
    {"0403", "6014", "FT232H", "ftdi_sio"},
    {"0403", "6015", "FT-X", "ftdi_sio"},
    {"067b", "2303", "PL2303", "pl2303"},
    {"067b", "23a3", "PL2303GC", "pl2303"},
    {"067b", "23c3", "PL2303GT", "pl2303"},
    {"067b", "23d3", "PL2303GL", "pl2303"},
    {"1a86", "7523", "CH340", "ch341"},
    {"1a86", "5523", "CH341", "ch341"},
    {"1a86", "7522", "CH340K", "ch341"},
    {"10c4", "ea60", "CP210x", "cp210x"},
    {"10c4", "ea70", "CP2105", "cp210x"},
    {"10c4", "ea71", "CP2108", "cp210x"},
}};

// Both strings must end together, so "1A86" equals "1a86" but "1a8" does not.
bool SameHex(std::string_view a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
  }
  return i == a.size() && b[i] == '\0';
}

}  // namespace

std::span<const UsbSerialChip> UsbSerialChips() { return kChips; }

const UsbSerialChip* FindUsbSerialChip(std::string_view vendorId, std::string_view productId) {
  for (const UsbSerialChip& chip : kChips) {
    if (SameHex(vendorId, chip.vendorId) && SameHex(productId, chip.productId)) return &chip;
  }
  return nullptr;
}

}  // namespace tidewren::doctor
