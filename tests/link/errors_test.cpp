// The error state and its messages as callers see them through the C interface.
#include <cstring>
#include <string>

#include "link_fixture.h"
#include "link/error_state.h"

namespace tidewren::testing {
namespace {

// The port exists on the simulated service but is not opened, as the error state needs no port.
// The one test that needs an open line calls OpenDirectly itself.
class ErrorStateTest : public LinkFixture {};

std::string Message() {
  // Placeholder text that matches no expected message, so a call that left the pointer alone would
  // show up in the comparison.
  const char* text = "not written";
  sAPI_GetErrorMessage(&text);
  return text;
}

TEST_F(ErrorStateTest, StartsClearWithTheEmptyMessage) {
  EXPECT_EQ(sAPI_Error(), SAPI_ERROR_NONE);
  EXPECT_EQ(sAPI_ExtendedError(), 0u);
  // Starts as null to show that the clear state still yields a real, empty string that a caller
  // can print without a check.
  const char* text = nullptr;
  EXPECT_EQ(sAPI_GetErrorMessage(&text), 0);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "");
}

// Only the low byte of the code is kept, read as signed: 275 is 0x113, whose low byte 0x13 is 19;
// 200 is 0xC8, which becomes 200 - 256 = -56; 256 leaves 0. Stored values with no message of their
// own, such as -56 or 127, give the empty string.
TEST_F(ErrorStateTest, ThrowErrorStoresTheSignExtendedLowByte) {
  struct Case {
    std::int32_t given;
    std::int32_t stored;
    const char* message;
  };
  const Case cases[] = {
      {17, 17, "Device Timed Out"}, {275, 19, "Stack Overflow"}, {200, -56, ""},
      {256, 0, ""},                 {-1, -1, ""},                {127, 127, ""},
      {4, 4, "Buffer Overrun"},     {12, 12, "Bad Command Echo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    // A marker set afresh for each case, so the last check notices if throwing an error touches
    // the system code.
    link::Errors().ExtendedError = 77;
    EXPECT_EQ(sAPI_ThrowError(c.given), c.stored);
    EXPECT_EQ(sAPI_Error(), c.stored);
    EXPECT_EQ(Message(), c.message);
    EXPECT_EQ(sAPI_ExtendedError(), 77u) << "the system code is left alone";
  }
}

TEST_F(ErrorStateTest, EveryCodeHasItsFixedMessage) {
  // The position in the list is the code, so the order matters, and the loop's bound of 20 has to
  // match its length.
  const char* expected[] = {"",
                            "Unknown or System Error",
                            "Critical Error - Terminating Program",
                            "Can't Get Memory",
                            "Buffer Overrun",
                            "Bad Write Parameter",
                            "Bad Read Parameter",
                            "Checksum Error",
                            "Data did not match expected values",
                            "Can't Set Model",
                            "Expected Metric or Imperial",
                            "Can't Open Com Port",
                            "Bad Command Echo",
                            "Error on Write",
                            "Error on Read",
                            "Invalid Sample Rate",
                            "The Interface was Not Detected",
                            "Device Timed Out",
                            "Stack Underflow",
                            "Stack Overflow"};
  for (int code = 0; code < 20; ++code) {
    sAPI_ThrowError(code);
    const char* text = nullptr;
    // The call hands back the current code as its result and the text through the pointer, so both
    // are checked at once.
    EXPECT_EQ(sAPI_GetErrorMessage(&text), code);
    EXPECT_STREQ(text, expected[code]);
  }
}

// The numbers are written out beside the names because callers of the C interface may depend on
// them: renumbering a constant fails here even if its message moves along with it.
TEST_F(ErrorStateTest, EachNamedCodeCarriesTheMessageItIsNamedFor) {
  const struct {
    std::int32_t code;
    std::int32_t value;
    const char* message;
  } named[] = {
      {SAPI_ERROR_NONE, 0, ""},
      {SAPI_ERROR_SYSTEM, 1, "Unknown or System Error"},
      {SAPI_ERROR_CRITICAL, 2, "Critical Error - Terminating Program"},
      {SAPI_ERROR_CANT_GET_MEMORY, 3, "Can't Get Memory"},
      {SAPI_ERROR_BUFFER_OVERRUN, 4, "Buffer Overrun"},
      {SAPI_ERROR_BAD_WRITE_PARAMETER, 5, "Bad Write Parameter"},
      {SAPI_ERROR_BAD_READ_PARAMETER, 6, "Bad Read Parameter"},
      {SAPI_ERROR_CHECKSUM, 7, "Checksum Error"},
      {SAPI_ERROR_DATA_MISMATCH, 8, "Data did not match expected values"},
      {SAPI_ERROR_CANT_SET_MODEL, 9, "Can't Set Model"},
      {SAPI_ERROR_EXPECTED_METRIC_OR_IMPERIAL, 10, "Expected Metric or Imperial"},
      {SAPI_ERROR_CANT_OPEN_PORT, 11, "Can't Open Com Port"},
      {SAPI_ERROR_BAD_COMMAND_ECHO, 12, "Bad Command Echo"},
      {SAPI_ERROR_WRITE, 13, "Error on Write"},
      {SAPI_ERROR_READ, 14, "Error on Read"},
      {SAPI_ERROR_INVALID_SAMPLE_RATE, 15, "Invalid Sample Rate"},
      {SAPI_ERROR_INTERFACE_NOT_DETECTED, 16, "The Interface was Not Detected"},
      {SAPI_ERROR_DEVICE_TIMED_OUT, 17, "Device Timed Out"},
      {SAPI_ERROR_STACK_UNDERFLOW, 18, "Stack Underflow"},
      {SAPI_ERROR_STACK_OVERFLOW, 19, "Stack Overflow"},
  };
  for (const auto& n : named) {
    SCOPED_TRACE(n.message);
    EXPECT_EQ(n.code, n.value);
    EXPECT_EQ(sAPI_ThrowError(n.code), n.value);
    EXPECT_EQ(Message(), n.message);
  }
}

TEST_F(ErrorStateTest, ClearErrorClearsBothFields) {
  sAPI_ThrowError(SAPI_ERROR_READ);
  // ThrowError leaves the system code alone, so it is set separately; with both fields nonzero the
  // clear has something to undo in each.
  link::SaveSystemError(5);
  EXPECT_EQ(sAPI_ClearError(), 0);
  EXPECT_EQ(sAPI_Error(), SAPI_ERROR_NONE);
  EXPECT_EQ(sAPI_ExtendedError(), 0u);
}

TEST_F(ErrorStateTest, RaiseSystemErrorSetsOneAndTheServicesCode) {
  OpenDirectly();
  // Makes the service's next settings call fail with code 71. SetLineDirection changes the line
  // through such a call, so it returns 0 and the service's code ends up as the extended error
  // beside the general code 1.
  sim.FailNext(Op::kSetSettings, 71);
  EXPECT_EQ(link::SetLineDirection(1), 0);
  EXPECT_EQ(sAPI_Error(), SAPI_ERROR_SYSTEM);
  EXPECT_EQ(sAPI_ExtendedError(), 71u);
  EXPECT_EQ(Message(), "Unknown or System Error");
}

}  // namespace
}  // namespace tidewren::testing
