// The dive reader over arbitrary stack contents, checked against the decoding
// rule: header the last 14 bytes last-first; the marker the last 0x80 at or
// below N-15; the profile between marker and header last-first; the trailer
// the 4 bytes before the marker last-first. A dive without such a marker, or
// without 4 bytes before it, fails with SAPI_ERROR_STACK_UNDERFLOW. The
// reference keeps its own sizes and marker on purpose, as a check that does
// not share the reader's.
#include <cstring>
#include <vector>

#include "divedata/dive_heap.h"
#include "divedata/dive_reader.h"
#include "divedata/dive_stack.h"
#include "fuzz_line.h"
#include "divedata/dive_state.h"
#include "link/link_reset.h"

using namespace tidewren;

namespace {
struct Reference {
  bool readable = false;
  std::vector<std::uint8_t> header, profile, trailer;
};

Reference Decode(const std::uint8_t* r, std::size_t size) {
  Reference ref;
  const long n = static_cast<long>(size);
  if (n < 19) return ref;
  long m = n - 15;
  while (m >= 0 && r[m] != 0x80) --m;
  if (m < 4) return ref;
  ref.readable = true;
  for (long k = 0; k < 14; ++k) ref.header.push_back(r[n - 1 - k]);
  for (long j = 0; j < n - 15 - m; ++j) ref.profile.push_back(r[n - 15 - j]);
  for (long k = 0; k < 4; ++k) ref.trailer.push_back(r[m - 1 - k]);
  return ref;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > static_cast<std::size_t>(divedata::kDiveStackTop)) return 0;  // the download refuses longer dives
  link::ResetLinkState();
  // Leftovers of an earlier dive below this one, full of markers.
  std::memset(divedata::Dives().DiveStack, 0x80, sizeof divedata::Dives().DiveStack);
  divedata::ResetDiveStack();
  for (std::size_t i = 0; i < size; ++i) divedata::PushDiveByte(data[i]);

  DiveRecord record{};
  const std::int32_t result = divedata::ReadDive(&record);
  const Reference ref = Decode(data, size);
  if (!ref.readable) {
    if (result != 0 || sAPI_Error() != SAPI_ERROR_STACK_UNDERFLOW || record.Profile != nullptr) fuzz::Violated("an unreadable dive was read");
  } else {
    if (result != 1 || sAPI_Error() != SAPI_ERROR_NONE) fuzz::Violated("a readable dive failed");
    if (std::memcmp(record.Header, ref.header.data(), 14) != 0) fuzz::Violated("wrong header");
    if (std::memcmp(record.Trailer, ref.trailer.data(), 4) != 0) fuzz::Violated("wrong trailer");
    if (record.ProfileLength != static_cast<std::int32_t>(ref.profile.size()) ||
        (record.ProfileLength > 0 && std::memcmp(record.Profile, ref.profile.data(), ref.profile.size()) != 0)) {
      fuzz::Violated("wrong profile");
    }
  }
  if (divedata::StackedByteCount() < 0) fuzz::Violated("popped past the dive");
  divedata::ReleaseDiveMemory(record.Profile);
  link::ResetLinkState();
  return 0;
}
