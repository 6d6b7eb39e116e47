#include "divedata/dive_download.h"

#include <algorithm>

#include "divedata/dive_list.h"
#include "divedata/dive_reader.h"
#include "divedata/dive_stack.h"
#include "divedata/dive_state.h"
#include "link/protocol.h"
#include "link/error_state.h"
#include "link/pauses.h"
#include "link/notify.h"
#include "link/packets.h"
#include "tidewren/sapi.h"

namespace tidewren::divedata {

namespace {
constexpr std::int32_t kProgressPerPacket = 32;

struct FetchSetting {
  std::uint8_t command;
  const char* endText;
};
constexpr FetchSetting kFirstDive{kFirstDiveCommand, "No Dives"};
constexpr FetchSetting kNextDive{kNextDiveCommand, "Download Complete"};

std::int32_t FetchDive(const FetchSetting& setting, DiveRecord* record) {
  link::Pause(protocol::kPauseBeforeDiveRequestMs);
  // Bytes that came in during the pause (noise, a late probe reply) would be
  // read as the answer: three stray bytes 08 00 08 look like "no more dives".
  link::DiscardPendingInput();
  bool overflowed = false;
  if (RequestDive(setting.command, overflowed) == 0) return 0;
  if (Dives().EndOfDives == 1) {
    link::NotifyStatus(setting.endText);
    return 1;
  }
  if (overflowed) {
    // The stack kept only the dive's last bytes: it cannot be read whole.
    link::SetError(SAPI_ERROR_STACK_UNDERFLOW);
    return 0;
  }
  return ReadDive(record);
}

// The end of a failed download: the message of the error as status text.
std::int32_t FailDownload(DiveRecord* record) {
  link::NotifyStatus(link::CurrentErrorMessage());
  sAPI_SetExtendedAddressAccess(0);
  ReleaseDiveRecord(record);
  return 0;
}

std::int32_t FailAllocation() {
  link::SetError(SAPI_ERROR_CANT_GET_MEMORY);
  sAPI_SetExtendedAddressAccess(0);
  return 0;
}

// Keeps a fetched dive, or releases the record when the dives had ended.
void KeepOrRelease(ComputerData* data, DiveRecord* record) {
  if (Dives().EndOfDives == 0) {
    AppendDive(data, record);
  } else {
    ReleaseDiveRecord(record);
  }
}
}  // namespace

std::int32_t RequestDive(std::uint8_t command, bool& overflowed) {
  ResetDiveStack();
  overflowed = false;
  const std::uint8_t request[] = {command, protocol::kCommandKey};
  if (link::SendCommand(request) == 0) return 0;

  std::int64_t stacked = 0;
  std::uint8_t packet[link::kStreamPacketSize];
  for (;;) {
    std::fill_n(packet, link::kStreamPacketSize, std::uint8_t{0});
    const std::int32_t length = link::ReceiveStreamPacket(packet);
    if (length == -1) return 0;
    if (length == 0) {
      // 0 is the end packet when no error came with it; with the system
      // error, the port could not take its timeouts and was closed.
      if (sAPI_Error() != SAPI_ERROR_NONE) return 0;
      Dives().EndOfDives = 1;
      return 1;
    }
    link::AdvanceProgress(kProgressPerPacket);
    for (std::int32_t i = 0; i < length; ++i) PushDiveByte(packet[2 + i]);
    stacked += length;
    if (stacked >= divedata::kDiveStackSize) overflowed = true;
    if (length < protocol::kStreamPacketData) return 1;
  }
}

std::int32_t RequestDive(std::uint8_t command) {
  bool overflowed = false;
  return RequestDive(command, overflowed);
}

std::int32_t FetchFirstDive(DiveRecord* record) { return FetchDive(kFirstDive, record); }

std::int32_t FetchNextDive(DiveRecord* record) { return FetchDive(kNextDive, record); }

}  // namespace tidewren::divedata

using namespace tidewren::divedata;

extern "C" SAPI_EXPORT int32_t SAPI_CALL sAPI_DownloadDives(ComputerData* data) {
  sAPI_SetExtendedAddressAccess(1);
  Dives().EndOfDives = 0;

  DiveRecord* record = NewDiveRecord();
  if (record == nullptr) return FailAllocation();
  if (FetchFirstDive(record) == 0) return FailDownload(record);
  KeepOrRelease(data, record);

  while (Dives().EndOfDives == 0) {
    record = NewDiveRecord();
    if (record == nullptr) return FailAllocation();
    if (FetchNextDive(record) == 0) return FailDownload(record);
    KeepOrRelease(data, record);
  }

  sAPI_SetExtendedAddressAccess(0);
  data->DiveCount = static_cast<uint16_t>(CountDives(data->DiveList));
  return 1;
}
