/*
 * Fills, reads, writes and stores the emulated memory, all on the one array bytes_. Read and Write
 * use addresses that wrap at 16 bits, while the file methods copy a flat block from address 0. The
 * model code is an ordinary byte of the array, so whatever fills the memory can overwrite it.
 */
#include "sim/memory.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string_view>

#include "common/atomic_file.h"
#include "common/system_error_text.h"
#include "sim/prng.h"

namespace tidewren::sim {

Memory::Memory(std::uint8_t model) { Set(kModelAddress, model); }

Memory Memory::Generated(std::uint64_t seed, std::uint8_t model) {
  Memory memory(model);
  Prng prng(seed);
  for (auto& b : memory.bytes_) b = prng.Byte();
  // The loop has just overwritten the code the constructor set.
  memory.Set(kModelAddress, model);
  return memory;
}

std::vector<std::uint8_t> Memory::Read(std::uint16_t address, std::size_t count) const {
  std::vector<std::uint8_t> out(count);
  // The cast does the wrapping: 0xFFFF + 1 is 0x10000, cut to 0x0000.
  for (std::size_t i = 0; i < count; ++i) out[i] = At(static_cast<std::uint16_t>(address + i));
  return out;
}

void Memory::Write(std::uint16_t address, std::span<const std::uint8_t> bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) Set(static_cast<std::uint16_t>(address + i), bytes[i]);
}

bool Memory::LoadFile(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open memory file " + path + ": " + std::strerror(errno);
    return false;
  }
  std::vector<char> data;
  char chunk[4096];
  // A short last read fails but still delivers bytes, hence gcount: 5000 bytes arrive as 4096 and
  // 904.
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    data.insert(data.end(), chunk, chunk + in.gcount());
    if (data.size() > kSize) {
      error = "memory file " + path + " holds more than 65536 bytes";
      return false;
    }
  }
  if (data.empty()) {
    error = "memory file " + path + " is empty";
    return false;
  }
  // Nothing is copied until the size has been checked, so a failed load leaves the memory as it
  // was.
  std::memcpy(bytes_.data(), data.data(), data.size());
  return true;
}

bool Memory::SaveFile(const std::string& path, std::string& error) const {
  const std::string_view image(reinterpret_cast<const char*>(bytes_.data()), kSize);
  if (const int failed = common::WriteFileAtomically(path, image); failed != 0) {
    error = "cannot write memory image " + path + ": " + common::SystemErrorText(static_cast<unsigned>(failed));
    return false;
  }
  return true;
}

}  // namespace tidewren::sim
