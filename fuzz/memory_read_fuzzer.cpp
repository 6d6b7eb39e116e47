// Memory reads and the computer-data download over an arbitrary byte stream:
// a read reported as good handed over exactly the data of a reply that
// echoed its command and passed its checksum; a failed read handed over
// nothing but zeros. The echo is spelled out here on purpose, as a check
// that does not share the link's command bytes.
#include <algorithm>
#include <cstring>
#include <memory>

#include "link/protocol.h"
#include "fuzz_line.h"
#include "link/packets.h"
#include "link/port.h"
#include "tidewren/sapi.h"

using namespace tidewren;

namespace {

void CheckRead(std::uint16_t address, std::int32_t count) {
  // Exactly the caller's bytes, so that a store past them is caught.
  auto into = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(count));
  std::memset(into.get(), 0x55, static_cast<std::size_t>(count));
  const std::int32_t read = sAPI_Read_Memory(address, into.get(), count);
  const std::uint8_t* reply = link::Buffers().ReplyBuffer;
  if (read == count) {
    if (sAPI_Error() != SAPI_ERROR_NONE) fuzz::Violated("a read reported as good with an error code");
    const std::uint8_t echo[] = {0x05, static_cast<std::uint8_t>(address >> 8),
                                 static_cast<std::uint8_t>(address & 0xFF), static_cast<std::uint8_t>(count)};
    if (!std::equal(echo, echo + 4, reply)) fuzz::Violated("a read accepted a reply that did not echo it");
    if (link::PacketChecksum(reply, count + 4) != reply[count + 4]) fuzz::Violated("a read accepted a wrong checksum");
    if (!std::equal(into.get(), into.get() + count, reply + 4)) fuzz::Violated("the caller got other bytes than the reply's");
  } else {
    if (read != 0) fuzz::Violated("a read returned neither its count nor 0");
    if (sAPI_Error() == SAPI_ERROR_NONE) fuzz::Violated("a failed read without an error code");
    if (std::any_of(into.get(), into.get() + count, [](std::uint8_t b) { return b != 0; })) {
      fuzz::Violated("a failed read left bytes other than zeros");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzLine line(data, size, fuzz::Replay::kAsAnswers);
  sAPI_SetExtendedAddressAccess(1);
  // Enough reads to drain the line: every reply takes at least 6 bytes.
  const std::size_t reads = line.Sent() / 6 + 2;
  for (std::size_t i = 0; i < reads; ++i) {
    CheckRead(static_cast<std::uint16_t>(protocol::kWindowFirst + i * 3),
              static_cast<std::int32_t>(i % protocol::kMaxTransfer) + 1);
    if (link::Port().PortHandle == serial::kNoPort || line.Drained()) return 0;
    line.ForgetCalls();
  }
  ComputerData record{};
  sAPI_DownloadComputerDataEX(&record);
  sAPI_FreeDiveData(&record);
  return 0;
}
