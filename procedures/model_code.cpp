/*
 * Turns a model code into text, by name where the code has one and as two hex digits otherwise.
 */
#include "procedures/model_code.h"

#include <cstdio>

#include "tidewren/sapi.h"

namespace tidewren::procedures {

std::string HexByte(std::uint8_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(value));
  return text;
}

std::string ModelName(std::uint8_t code) {
  if (code == SAPI_MODEL_VYPER) return "Vyper";
  if (code == SAPI_MODEL_GEKKO) return "Gekko";
  return HexByte(code);
}

std::string CodeText(std::uint8_t code) {
  const std::string name = ModelName(code);
  // ModelName returns the hex form for a nameless code, so equality here avoids printing it twice.
  return name == HexByte(code) ? name : HexByte(code) + " (" + name + ")";
}

}  // namespace tidewren::procedures
