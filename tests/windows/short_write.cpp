// The Win32 serial service's write when the line stops taking bytes: with a
// write timeout set, WriteFile returns success with the bytes taken so far.
// The service must write on after a short count and, once no more bytes are
// taken, report the count that was actually taken, not the one asked for.
//
// Usage: tidewren_short_write PORT
// PORT is a serial port whose other end nobody reads (scripts/test-windows.sh
// links a pseudo-terminal as one). Prints "written N of M"; the caller
// compares N with the bytes that arrived. Exits 0 when the write was short,
// took something, and was reported as a success.
#include <cstdio>
#include <vector>

#include "link/serial/serial_port.h"

namespace serial = tidewren::serial;

namespace {

// Far more than a pseudo-terminal's buffer holds.
constexpr std::uint32_t kRequested = 1u << 20;
constexpr std::uint32_t kWriteTimeoutMs = 300;

int Fail(const char* what, serial::Backend& backend) {
  std::fprintf(stderr, "FAILED: %s (system error %u)\n", what, backend.LastError());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tidewren_short_write PORT\n");
    return 2;
  }
  serial::Backend& backend = serial::OperatingSystemBackend();
  const serial::Handle port = backend.Open(argv[1]);
  if (port == serial::kNoPort) return Fail("open", backend);

  serial::LineSettings settings;
  if (!backend.GetSettings(port, settings)) return Fail("GetSettings", backend);
  settings.BaudRate = 2400;
  settings.ByteSize = 8;
  settings.Parity = serial::kNoParity;
  settings.StopBits = serial::kOneStopBit;
  settings.fBinary = true;
  if (!backend.SetSettings(port, settings)) return Fail("SetSettings", backend);
  serial::Timeouts timeouts;
  timeouts.WriteTotalTimeoutConstant = kWriteTimeoutMs;
  if (!backend.SetTimeouts(port, timeouts)) return Fail("SetTimeouts", backend);

  const std::vector<std::uint8_t> bytes(kRequested, 0x5A);
  std::uint32_t written = kRequested;  // the call must set it
  const bool ok = backend.Write(port, bytes.data(), kRequested, written);
  std::printf("written %u of %u\n", written, kRequested);
  std::fflush(stdout);
  backend.Close(port);

  if (!ok) return Fail("Write reported a failure for a write that timed out", backend);
  if (written == 0 || written >= kRequested) {
    std::fprintf(stderr, "FAILED: the write was not cut short: the other end of %s is read\n", argv[1]);
    return 1;
  }
  return 0;
}
