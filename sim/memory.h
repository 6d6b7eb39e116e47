// The dive computer's 64 KiB of memory, addressed by 16 bits.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "link/protocol.h"

namespace tidewren::sim {

using protocol::kModelAddress;
using protocol::kModelGekko;
using protocol::kModelVyper;

class Memory {
 public:
  static constexpr std::size_t kSize = 0x10000;

  // All zero but the model code.
  explicit Memory(std::uint8_t model = kModelGekko);
  // Deterministic contents from a seed, with the model code at kModelAddress.
  static Memory Generated(std::uint64_t seed, std::uint8_t model = kModelGekko);

  std::uint8_t At(std::uint16_t address) const { return bytes_[address]; }
  void Set(std::uint16_t address, std::uint8_t value) { bytes_[address] = value; }
  std::uint8_t Model() const { return At(kModelAddress); }

  // Reads and writes run on past 0xFFFF into 0x0000.
  std::vector<std::uint8_t> Read(std::uint16_t address, std::size_t count) const;
  void Write(std::uint16_t address, std::span<const std::uint8_t> bytes);

  // Copies a file of 1 to 65536 bytes over the memory from address 0; the
  // rest keeps its contents. Returns false with a message on failure.
  bool LoadFile(const std::string& path, std::string& error);
  // Saves all 65536 bytes as a raw image. The file is replaced atomically
  // (written beside it and renamed), so a reader never sees half an image.
  bool SaveFile(const std::string& path, std::string& error) const;

  const std::array<std::uint8_t, kSize>& Bytes() const { return bytes_; }

 private:
  std::array<std::uint8_t, kSize> bytes_{};
};

}  // namespace tidewren::sim
