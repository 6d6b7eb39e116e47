// The USB serial chips that interface cables are commonly built on, with the
// Linux kernel driver that makes a serial port of each.
#pragma once

#include <span>
#include <string_view>

namespace tidewren::doctor {

struct UsbSerialChip {
  const char* vendorId;   // four lower-case hex digits, as sysfs writes them
  const char* productId;
  const char* name;       // "FT232R"
  const char* driver;     // the kernel module: "ftdi_sio"
};

std::span<const UsbSerialChip> UsbSerialChips();

// The chip with these ids (hex digits of either case), or nullptr.
const UsbSerialChip* FindUsbSerialChip(std::string_view vendorId, std::string_view productId);

}  // namespace tidewren::doctor
