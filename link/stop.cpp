// The caller's request to stop the exchange in progress, for programs that
// end an operation on a signal. The serial layer's waits watch it.

#include "link/serial/stop_request.h"

#include "tidewren/sapi.h"

extern "C" {

SAPI_EXPORT int32_t SAPI_CALL sAPI_SetStopRequest(int32_t flag) {
  if (flag != 0) {
    tidewren::serial::RequestStop();
  } else {
    tidewren::serial::ClearStop();
  }
  return flag;
}

}  // extern "C"
