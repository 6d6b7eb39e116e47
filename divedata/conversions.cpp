// Sample rates and the packed personal settings.
#include <array>
#include <cstdint>

#include "link/error_state.h"
#include "tidewren/sapi.h"


namespace {
constexpr std::array<std::uint8_t, 4> kSampleRates = {10, 20, 30, 60};
constexpr std::uint8_t kUnknownRateIndex = 3;
constexpr std::uint8_t kUnknownSetting = 255;
constexpr std::array<std::uint8_t, 6> kModelsWithPersonalSettings = {3, 4, 10, 11, 12, 13};

std::uint8_t LowByte(std::int32_t value) { return static_cast<std::uint8_t>(value & 0xFF); }

bool HasPersonalSettings(std::uint8_t model) {
  for (std::uint8_t known : kModelsWithPersonalSettings) {
    if (known == model) return true;
  }
  return false;
}
}  // namespace

extern "C" {

// Only the index's low 8 bits count, as a signed value. An index outside the
// table has no rate: the result is 0 (no rate is 0), and the error state is
// left alone.
SAPI_EXPORT uint8_t SAPI_CALL sAPI_GetSampleRate(int32_t index) {
  const auto low = static_cast<std::int8_t>(LowByte(index));
  if (low < 0 || low >= static_cast<std::int8_t>(kSampleRates.size())) return 0;
  return kSampleRates[static_cast<std::size_t>(low)];
}

SAPI_EXPORT uint8_t SAPI_CALL sAPI_EnumerateSampleRate(int32_t rate) {
  for (std::size_t i = 0; i < kSampleRates.size(); ++i) {
    if (rate == kSampleRates[i]) return static_cast<uint8_t>(i);
  }
  tidewren::link::SetError(SAPI_ERROR_INVALID_SAMPLE_RATE);
  return kUnknownRateIndex;
}

// The packed byte holds two settings as first x 3 + second (second 0..2);
// selector 0 gives the first, 1 the second.
SAPI_EXPORT uint8_t SAPI_CALL sAPI_ConvertPersonalSettings(int32_t selector, int32_t packed, int32_t model) {
  if (!HasPersonalSettings(LowByte(model))) return kUnknownSetting;
  const std::uint8_t value = LowByte(packed);
  switch (LowByte(selector)) {
    case 0: return static_cast<uint8_t>(value / 3);
    case 1: return static_cast<uint8_t>(value % 3);
    default: return kUnknownSetting;
  }
}

}  // extern "C"
