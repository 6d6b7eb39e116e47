// The stream packet receiver over an arbitrary byte stream: every packet is
// received into a buffer of exactly the caller's 40 bytes, and the results
// must keep their promises.
#include <algorithm>
#include <memory>

#include "fuzz_line.h"
#include "link/packets.h"
#include "link/port.h"
#include "tidewren/sapi.h"

using namespace tidewren;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzLine line(data, size, fuzz::Replay::kFromOpen);
  // Enough receptions to drain the line: every packet takes at least 3 bytes.
  const std::size_t receptions = line.Sent() / 3 + 2;
  for (std::size_t i = 0; i < receptions; ++i) {
    // A buffer of its own each time, so that a store past its end is caught.
    auto packet = std::make_unique<std::uint8_t[]>(link::kStreamPacketSize);
    const std::int32_t length = link::ReceiveStreamPacket(packet.get());
    if (length < -1 || length > link::kStreamPacketMaxData) fuzz::Violated("length outside -1..37");
    if (length == -1 && sAPI_Error() == SAPI_ERROR_NONE) fuzz::Violated("a failure without an error code");
    // 0 is the end packet (length byte 0, right checksum) or comes with an error.
    const bool endPacket = packet[1] == 0 && link::PacketChecksum(packet.get(), 2) == packet[2];
    if (length == 0 && !endPacket && sAPI_Error() == SAPI_ERROR_NONE) fuzz::Violated("0 without the end packet or an error");
    if (length > 0 && link::PacketChecksum(packet.get(), length + 2) != packet[length + 2]) {
      fuzz::Violated("a packet accepted with a wrong checksum");
    }
    if (link::Port().PortHandle == serial::kNoPort || line.Drained()) break;
    line.ForgetCalls();
  }
  return 0;
}
