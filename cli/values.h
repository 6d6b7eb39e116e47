// The values a user types: hexadecimal addresses and bytes, decimal counts and
// delays, model names. Each parser returns false with a message that names
// the bad text.
#pragma once

#include <cstdint>
#include <string>

#include "link/protocol.h"
#include "procedures/model_code.h"

namespace tidewren::cli {

using protocol::kModelAddress;
using protocol::kModelGekko;
using protocol::kModelVyper;

// Without extended address access the link accepts start addresses 30 to 112 only.
using protocol::kWindowFirst;
using protocol::kWindowLast;
using protocol::kMaxTransfer;

// Hexadecimal with or without "0x": "24", "0x24", "0X0024".
bool ParseAddress(const std::string& text, std::uint32_t& address, std::string& error);
bool ParseByte(const std::string& text, std::uint8_t& value, std::string& error);

// Decimal.
bool ParseCount(const std::string& text, int& count, std::string& error);
bool ParseDelay(const std::string& text, int& delay, std::string& error);
// How many backups --prune keeps: 0 to kMaxKept.
inline constexpr int kMaxKept = 1000000;
bool ParseKeptCount(const std::string& text, int& kept, std::string& error);

// "vyper" or "gekko", in any case.
bool ParseModel(const std::string& text, std::uint8_t& code, std::string& error);

// "Vyper", "Gekko", or the code as "0x42".
using procedures::ModelName;

// "0x24", "0x0100": two digits below 0x100, four above.
std::string HexAddress(std::uint32_t address);
// "0x0D".
using procedures::HexByte;

}  // namespace tidewren::cli
