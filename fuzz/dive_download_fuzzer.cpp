// The dive download over an arbitrary byte stream from the device: whatever
// comes, the download ends, keeps its promises about the list, the counts and
// the flag, and stays inside every buffer.
#include <cstring>

#include "divedata/dive_list.h"
#include "divedata/dive_state.h"
#include "fuzz_line.h"
#include "link/memory.h"
#include "tidewren/sapi.h"

using namespace tidewren;

namespace {
void SAPI_CALL CheckStatus(const char* const* text) {
  if (text == nullptr || *text == nullptr) tidewren::fuzz::Violated("a status without text");
  volatile std::size_t length = std::strlen(*text);
  (void)length;
}

// Reads every byte of every record so that a profile shorter than its length is caught.
std::uint32_t TouchEveryByte(const ComputerData& data) {
  std::uint32_t sum = 0;
  for (const DiveRecord* r = data.DiveList; r != nullptr; r = r->Next) {
    if (r->ProfileLength < 0) fuzz::Violated("a negative profile length");
    if (r->ProfileLength > 0 && r->Profile == nullptr) fuzz::Violated("a profile length without a profile");
    for (std::int32_t i = 0; i < r->ProfileLength; ++i) sum += r->Profile[i];
    for (std::uint8_t b : r->Header) sum += b;
    for (std::uint8_t b : r->Trailer) sum += b;
  }
  return sum;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzLine line(data, size, fuzz::Replay::kAsAnswers);
  sAPI_SetStatusCallbackRoutine(&CheckStatus);
  sAPI_SetExtendedAddressAccess(1);

  ComputerData record{};
  const std::int32_t result = sAPI_DownloadDives(&record);
  const std::int32_t count = divedata::CountDives(record.DiveList);
  if (result != 0 && result != 1) fuzz::Violated("a result other than 0 or 1");
  if (link::Memory().ExtendedAddressAccess != 0) fuzz::Violated("extended address access left on");
  if (result == 1) {
    if (sAPI_Error() != SAPI_ERROR_NONE) fuzz::Violated("success with an error code");
    if (divedata::Dives().EndOfDives != 1) fuzz::Violated("success before the end of the dives");
    if (record.DiveCount != static_cast<std::uint16_t>(count)) fuzz::Violated("a wrong dive count");
  } else {
    if (sAPI_Error() == SAPI_ERROR_NONE) fuzz::Violated("a failure without an error code");
    if (record.DiveCount != 0) fuzz::Violated("a failed download changed the dive count");
  }
  volatile std::uint32_t sink = TouchEveryByte(record);
  (void)sink;
  sAPI_FreeDiveData(&record);
  return 0;
}
