// How a model code is named: the two codes the computer-type change writes
// at 0x24 by their models' names, any other by its value.
#pragma once

#include <cstdint>
#include <string>

namespace tidewren::procedures {

// "Vyper", "Gekko", or the code as "0x42".
std::string ModelName(std::uint8_t code);
// "0x0D".
std::string HexByte(std::uint8_t value);
// "0x0A (Vyper)"; "0x42" for a code without a name.
std::string CodeText(std::uint8_t code);

}  // namespace tidewren::procedures
