/*
 * Turns the device's reports into log lines and saved memory images. Commands and sent packets
 * both pass through TrafficLine and are flushed one by one, while a stored write is logged and
 * then leads to Save. A null log silences only the log: saving depends on the path alone.
 */
#include "sim/tool/sim_listener.h"

#include "common/printable_text.h"

namespace tidewren::sim {

std::string TrafficLine(std::int64_t atNs, const char* direction, std::span<const std::uint8_t> bytes,
                        const std::string& meaning) {
  char stamp[32];
  // Nanoseconds become seconds with three decimals: 12345000000 gives "12.345".
  std::snprintf(stamp, sizeof stamp, "%.3f", static_cast<double>(atNs) / 1e9);
  std::string line = std::string(stamp) + " " + direction + " ";
  // Holds a space, two hex digits and the terminating null.
  char hex[4];
  for (std::uint8_t b : bytes) {
    std::snprintf(hex, sizeof hex, " %02X", b);
    line += hex;
  }
  return line + "  " + meaning;
}

void SimListener::CommandReceived(const Command& command) {
  if (log_ == nullptr) return;
  std::fprintf(log_, "%s\n", TrafficLine(command.endNs, "in ", command.bytes, Describe(command)).c_str());
  std::fflush(log_);
}

void SimListener::PacketSent(std::int64_t firstByteNs, std::span<const std::uint8_t> bytes,
                             const std::string& meaning) {
  if (log_ == nullptr) return;
  std::fprintf(log_, "%s\n", TrafficLine(firstByteNs, "out", bytes, meaning).c_str());
  std::fflush(log_);
}

void SimListener::MemoryWritten(std::uint16_t address, std::size_t count) {
  if (log_ != nullptr) {
    std::fprintf(log_, "stored %zu byte%s at 0x%04X\n", count, count == 1 ? "" : "s",
                 static_cast<unsigned>(address));
  }
  // The result is dropped, as Save has already reported a failure on stderr.
  Save();
}

bool SimListener::Save() {
  if (savePath_.empty()) return true;
  std::string error;
  if (memory_.SaveFile(savePath_, error)) return true;
  std::fprintf(stderr, "tidewren-sim: %s\n", common::PrintableText(error).c_str());
  return false;
}

}  // namespace tidewren::sim
