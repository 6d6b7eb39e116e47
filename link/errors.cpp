// The error state: one error number with a fixed message, and the system's
// own code saved beside it at the latest operating-system failure.
#include "link/error_state.h"

#include <iterator>

#include "link/serial_service.h"
#include "tidewren/sapi.h"

namespace tidewren::link {

ErrorState& Errors() {
  static ErrorState state;
  return state;
}


namespace {
constexpr const char* kMessages[] = {
    "",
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
    "Stack Overflow",
};
constexpr std::int32_t kMessageCount = static_cast<std::int32_t>(std::size(kMessages));
static_assert(kMessageCount == SAPI_ERROR_STACK_OVERFLOW + 1, "one message for each code");
}  // namespace

void SaveSystemError(std::uint32_t code) { Errors().ExtendedError = code; }

void RaiseSystemError() {
  // Read the system's code before anything else can replace it.
  const std::uint32_t code = Serial().LastError();
  Errors().ErrorCode = SAPI_ERROR_SYSTEM;
  SaveSystemError(code);
}

void SetError(std::int32_t code) { Errors().ErrorCode = code; }

}  // namespace tidewren::link

using tidewren::link::Errors;

extern "C" {

SAPI_EXPORT int32_t SAPI_CALL sAPI_Error(void) { return Errors().ErrorCode; }

SAPI_EXPORT uint32_t SAPI_CALL sAPI_ExtendedError(void) { return Errors().ExtendedError; }

SAPI_EXPORT int32_t SAPI_CALL sAPI_ClearError(void) {
  Errors().ErrorCode = SAPI_ERROR_NONE;
  Errors().ExtendedError = 0;
  return 0;
}

SAPI_EXPORT int32_t SAPI_CALL sAPI_ThrowError(int32_t code) {
  Errors().ErrorCode = static_cast<int32_t>(static_cast<int8_t>(code & 0xFF));
  return Errors().ErrorCode;
}

SAPI_EXPORT int32_t SAPI_CALL sAPI_GetErrorMessage(const char** text) {
  const int32_t code = Errors().ErrorCode;
  if (text != nullptr) {
    // Codes outside the table (only a caller's sAPI_ThrowError makes them)
    // have no message of their own: the empty text.
    const bool known = code >= 0 && code < tidewren::link::kMessageCount;
    *text = known ? tidewren::link::kMessages[code] : tidewren::link::kMessages[SAPI_ERROR_NONE];
  }
  return code;
}

}  // extern "C"
