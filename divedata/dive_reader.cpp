#include "divedata/dive_reader.h"

#include "divedata/dive_heap.h"
#include "divedata/dive_stack.h"
#include "link/error_state.h"
#include "tidewren/sapi.h"

namespace tidewren::divedata {

namespace {
// A dive that would need more bytes than it brought: nothing of it is kept.
std::int32_t RefuseDive(DiveRecord* record, std::int32_t code) {
  ReleaseDiveMemory(record->Profile);
  record->Profile = nullptr;
  record->ProfileLength = 0;
  link::SetError(code);
  return 0;
}

void PopInto(std::uint8_t* bytes, std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i) bytes[i] = PopDiveByte();
}

// Pops up to `available` bytes until the marker, storing the others. Returns
// the number stored, or -1 when the marker did not come among them.
std::int32_t PopProfile(std::uint8_t* profile, std::int32_t available) {
  std::int32_t stored = 0;
  for (std::int32_t popped = 0; popped < available; ++popped) {
    const std::uint8_t value = PopDiveByte();
    if (value == kProfileEndMarker) return stored;
    profile[stored++] = value;
  }
  return -1;
}
}  // namespace

std::int32_t ReadDive(DiveRecord* record) {
  std::int32_t remaining = StackedByteCount();
  if (remaining < kShortestDive) return RefuseDive(record, SAPI_ERROR_STACK_UNDERFLOW);

  PopInto(record->Header, kDiveHeaderBytes);
  remaining -= kDiveHeaderBytes;

  // Room for every byte still on the stack, although only the profile is kept.
  auto* profile = static_cast<std::uint8_t*>(AllocateDiveMemory(static_cast<std::size_t>(remaining)));
  record->Profile = profile;
  if (profile == nullptr) return RefuseDive(record, SAPI_ERROR_CANT_GET_MEMORY);

  const std::int32_t length = PopProfile(profile, remaining);
  if (length < 0) return RefuseDive(record, SAPI_ERROR_STACK_UNDERFLOW);
  remaining -= length + 1;
  if (remaining < kDiveTrailerBytes) return RefuseDive(record, SAPI_ERROR_STACK_UNDERFLOW);

  PopInto(record->Trailer, kDiveTrailerBytes);
  record->ProfileLength = length;
  return 1;
}

}  // namespace tidewren::divedata
