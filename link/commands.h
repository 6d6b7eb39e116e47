// The command bytes the link sends to the dive computer, each named once.
//
//   read         kReadCommand, address high, address low, count
//   write        kWriteCommand, address high, address low, count, bytes...
//   write enable kWriteEnableCommand, kCommandKey (needed before every write)
//   dive request kFirstDiveCommand or kNextDiveCommand, kCommandKey
//   probe        a read of kProbeCount byte at kProbeAddress (the model code)
#pragma once

#include <cstdint>

namespace tidewren::link {

inline constexpr std::uint8_t kReadCommand = 0x05;
inline constexpr std::uint8_t kWriteCommand = 0x06;
inline constexpr std::uint8_t kWriteEnableCommand = 0x07;
inline constexpr std::uint8_t kFirstDiveCommand = 0x08;
inline constexpr std::uint8_t kNextDiveCommand = 0x09;

// The second byte of the write enable and of the dive requests.
inline constexpr std::uint8_t kCommandKey = 0xA5;

// The interface probe reads the model code.
inline constexpr std::uint16_t kProbeAddress = 0x0024;
inline constexpr std::uint8_t kProbeCount = 1;

}  // namespace tidewren::link
