// What tidewren-sim does when the device reports: log the traffic (one line
// per packet) and save the memory image after each stored write.
#pragma once

#include <cstdio>
#include <string>

#include "sim/device.h"

namespace tidewren::sim {

// "12.345 in  05 00 24 01 20  probe (read 0x0024 ×1)": the words of the
// host's packet trace (TIDEWREN_TRACE), so both can be read side by side.
std::string TrafficLine(std::int64_t atNs, const char* direction, std::span<const std::uint8_t> bytes,
                        const std::string& meaning);

class SimListener final : public DeviceListener {
 public:
  // log: where traffic lines go, or nullptr; savePath: empty for no saving.
  SimListener(const Memory& memory, std::FILE* log, std::string savePath)
      : memory_(memory), log_(log), savePath_(std::move(savePath)) {}

  void CommandReceived(const Command& command) override;
  void PacketSent(std::int64_t firstByteNs, std::span<const std::uint8_t> bytes,
                  const std::string& meaning) override;
  void MemoryWritten(std::uint16_t address, std::size_t count) override;

  // Saves the image now; false (with the reason logged) on failure.
  bool Save();

 private:
  const Memory& memory_;
  std::FILE* log_;
  std::string savePath_;
};

}  // namespace tidewren::sim
