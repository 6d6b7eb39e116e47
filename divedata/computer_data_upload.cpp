// Uploads of the computer data: the record's memory image written back block
// by block. The words go out most significant byte first from a copy; the
// caller's record is never changed.
#include "divedata/computer_data.h"
#include "divedata/record_image.h"
#include "link/error_state.h"
#include "link/memory.h"
#include "link/notify.h"
#include "tidewren/sapi.h"

namespace tidewren::divedata {

namespace {
constexpr std::int32_t kUploadPlan = 40076;    // 76 units
constexpr std::int32_t kUploadExPlan = 40121;  // 121 units

// Writes one block from the image and reports its step; the error state
// (read before the progress routine runs) decides success.
bool WriteFrom(const MemoryImage& image, const Block& block) {
  const std::int32_t written = sAPI_Write_Memory(block.address, image.data() + block.address, block.count);
  const bool ok = written != 0 && sAPI_Error() == SAPI_ERROR_NONE;
  link::AdvanceProgress(block.count);
  return ok;
}

std::int32_t WriteImage(const MemoryImage& image) {
  sAPI_ClearError();
  if (!WriteFrom(image, kBlockB)) return 0;
  if (!WriteFrom(image, kBlockC)) return 0;
  if (!WriteFrom(image, kBlockE)) return 0;
  return 1;
}
}  // namespace

std::int32_t WriteComputerData(const ComputerData* record) { return WriteImage(ImageOf(*record)); }

}  // namespace tidewren::divedata

using namespace tidewren::divedata;

extern "C" {

SAPI_EXPORT int32_t SAPI_CALL sAPI_UploadComputerData(ComputerData* data) {
  tidewren::link::AdvanceProgress(kUploadPlan);
  return WriteComputerData(data);
}

SAPI_EXPORT int32_t SAPI_CALL sAPI_UploadComputerDataEX(ComputerData* data) {
  const int32_t extendedBefore = tidewren::link::Memory().ExtendedAddressAccess;
  tidewren::link::AdvanceProgress(kUploadExPlan);
  sAPI_ClearError();

  const MemoryImage image = ImageOf(*data);
  // Address 0 lies outside the window: extended access for this block only.
  sAPI_SetExtendedAddressAccess(1);
  const bool blockA = WriteFrom(image, kBlockA);
  sAPI_SetExtendedAddressAccess(extendedBefore);
  if (!blockA) return 0;
  if (!WriteFrom(image, kBlockD)) return 0;
  if (!WriteFrom(image, kBlockF)) return 0;
  return WriteImage(image);
}

}  // extern "C"
