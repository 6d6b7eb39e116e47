// The sample-rate and personal-settings conversions, case by case.
#include "divedata_fixture.h"

namespace tidewren::testing {
namespace {

// Runs each conversion over a table of inputs and expected results. An error code is planted or
// cleared before every call, so the error state afterwards shows whether the call touched it.
class ConversionsTest : public DiveDataTest {};

TEST_F(ConversionsTest, SampleRateOfAnIndex) {
  const std::pair<std::int32_t, int> cases[] = {
      {0, 10}, {1, 20}, {2, 30}, {3, 60},
      {256, 10}, {0x103, 60}, {-256, 10},  // only the low 8 bits count
      {4, 0}, {127, 0}, {-1, 0}, {0xFF, 0}, {0x80, 0},  // outside the table: no rate
  };
  for (auto [index, rate] : cases) {
    SCOPED_TRACE(index);
    sAPI_ThrowError(SAPI_ERROR_CANT_SET_MODEL);
    EXPECT_EQ(sAPI_GetSampleRate(index), rate);
    EXPECT_EQ(sAPI_Error(), SAPI_ERROR_CANT_SET_MODEL) << "the error state is neither set nor cleared";
  }
}

// Unlike the index, the rate is compared in full: 266 has the low byte 10 but is still unknown. An
// unknown rate returns 3, which is also the index of 60, so only the error state tells the two
// apart.
TEST_F(ConversionsTest, IndexOfASampleRate) {
  const struct {
    std::int32_t rate;
    int index;
    bool known;
  } cases[] = {
      {10, 0, true}, {20, 1, true}, {30, 2, true}, {60, 3, true},
      {15, 3, false}, {0, 3, false}, {266, 3, false}, {10 + 0x100, 3, false}, {-60, 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rate);
    sAPI_ThrowError(SAPI_ERROR_CANT_SET_MODEL);
    EXPECT_EQ(sAPI_EnumerateSampleRate(c.rate), c.index);
    EXPECT_EQ(sAPI_Error(), c.known ? SAPI_ERROR_CANT_SET_MODEL : SAPI_ERROR_INVALID_SAMPLE_RATE) << "a known rate leaves the error state alone";
  }
  // The text belongs to the last case above, so the table must end on an unknown rate.
  const char* text = nullptr;
  sAPI_GetErrorMessage(&text);
  EXPECT_STREQ(text, "Invalid Sample Rate");
}

// Selector 0 gives the packed value divided by 3 and selector 1 the remainder: 200 gives 66 and 2.
// Unsupported selectors and models give 255 without raising an error. The 0x1C8 case shows the
// masking, since 456 % 3 is 0 while 200 % 3 is 2.
TEST_F(ConversionsTest, PersonalSettings) {
  const struct {
    std::int32_t selector, packed, model;
    int result;
  } cases[] = {
      {0, 200, 10, 66}, {1, 200, 10, 2},
      {0, 0, 3, 0}, {1, 0, 3, 0}, {0, 255, 13, 85}, {1, 255, 13, 0}, {1, 254, 4, 2},
      {0, 200, 11, 66}, {0, 200, 12, 66},
      {0, 200, 5, 255}, {0, 200, 0, 255}, {0, 200, 14, 255}, {2, 200, 13, 255}, {255, 200, 13, 255},
      {0, 200, 0x103, 66},   // model 0x103 counts as 3
      {0x100, 200, 10, 66},  // selector 0x100 counts as 0
      {1, 0x1C8, 10, 2},     // packed 0x1C8 counts as 200
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.selector << "," << c.packed << "," << c.model);
    sAPI_ClearError();
    EXPECT_EQ(sAPI_ConvertPersonalSettings(c.selector, c.packed, c.model), c.result);
    EXPECT_EQ(sAPI_Error(), SAPI_ERROR_NONE);
  }
}

}  // namespace
}  // namespace tidewren::testing
