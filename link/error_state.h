// The link's error state: the current error code and the system's own code
// behind the last system failure, and the operations that set them.
#pragma once

#include <cstdint>

namespace tidewren::link {

struct ErrorState {
  std::int32_t ErrorCode = 0;
  std::uint32_t ExtendedError = 0;
};

// The process-wide error state.
ErrorState& Errors();

void SaveSystemError(std::uint32_t code);
void RaiseSystemError();
// Sets ErrorCode (no system code).
void SetError(std::int32_t code);
// The message of the current error code.
const char* CurrentErrorMessage();

}  // namespace tidewren::link
