// Downloads of the computer data: memory read block by block into the
// caller's record, each step reported to the progress plan.
#include <array>
#include <cstring>

#include "divedata/computer_data.h"
#include "divedata/dive_state.h"
#include "divedata/record_image.h"
#include "link/error_state.h"
#include "link/memory.h"
#include "link/notify.h"
#include "tidewren/sapi.h"

namespace tidewren::divedata {

namespace {
constexpr std::int32_t kDownloadPlan = 48000;           // 8000 units, continued by the dives
constexpr std::int32_t kNoProfilePlan = 40076;          // 76 units
constexpr std::int32_t kStartStep = 150;

enum class StepWhen { kAlways, kOnSuccess };

// Reads one block, reports its step and, when it came, stores it in the
// record. The block is copied out of the reply at once, before the progress
// routine runs; the error state decides success.
bool ReadInto(ComputerData* record, const Block& block, StepWhen step) {
  std::array<std::uint8_t, 32> bytes{};
  const std::uint8_t* reply = link::ReadBlock(block.address, block.count);
  const bool ok = reply != nullptr && sAPI_Error() == SAPI_ERROR_NONE;
  if (ok) std::memcpy(bytes.data(), reply, static_cast<std::size_t>(block.count));
  if (ok || step == StepWhen::kAlways) link::AdvanceProgress(block.count);
  if (ok) StoreBlock(record, block, bytes.data());
  return ok;
}
}  // namespace

std::int32_t ReadComputerData(ComputerData* record) {
  link::AdvanceProgress(kStartStep);
  sAPI_ClearError();
  if (!ReadInto(record, kBlockB, StepWhen::kAlways)) return 0;
  if (!ReadInto(record, kBlockC, StepWhen::kOnSuccess)) return 0;
  if (!ReadInto(record, kBlockE, StepWhen::kAlways)) return 0;
  SwapRecordWords(record);
  sAPI_FreeDiveData(record);
  return 1;
}

}  // namespace tidewren::divedata

using namespace tidewren::divedata;

extern "C" {

SAPI_EXPORT int32_t SAPI_CALL sAPI_DownloadComputerData(ComputerData* data) {
  tidewren::link::AdvanceProgress(kDownloadPlan);
  return ReadComputerData(data);
}

SAPI_EXPORT int32_t SAPI_CALL sAPI_DownloadComputerDataNoProfile(ComputerData* data) {
  tidewren::link::AdvanceProgress(kNoProfilePlan);
  Dives().ExcludeProfileData = 1;
  const int32_t result = ReadComputerData(data);
  Dives().ExcludeProfileData = 0;
  return result;
}

SAPI_EXPORT int32_t SAPI_CALL sAPI_DownloadComputerDataEX(ComputerData* data) {
  const int32_t extendedBefore = tidewren::link::Memory().ExtendedAddressAccess;
  tidewren::link::AdvanceProgress(kDownloadPlan);

  // Address 0 lies outside the window: extended access for this block only.
  sAPI_SetExtendedAddressAccess(1);
  const bool blockA = ReadInto(data, kBlockA, StepWhen::kAlways);
  sAPI_SetExtendedAddressAccess(extendedBefore);
  if (!blockA) return 0;
  if (!ReadInto(data, kBlockD, StepWhen::kAlways)) return 0;
  if (!ReadInto(data, kBlockF, StepWhen::kAlways)) return 0;
  return sAPI_DownloadComputerData(data);
}

SAPI_EXPORT int32_t SAPI_CALL sAPI_SetExcludeProfileData(int32_t flag) {
  tidewren::divedata::Dives().ExcludeProfileData = flag;
  return flag;
}

}  // extern "C"
