#include "procedures/model_change.h"

#include <algorithm>
#include <chrono>

#include "procedures/model_code.h"
#include "tidewren/sapi.h"

namespace tidewren::procedures {

std::int64_t ModelChangeCaller::MonotonicMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void ModelChangeCaller::PauseRest(int milliseconds, std::int64_t started) {
  const std::int64_t spent = MonotonicMs() - started;
  Pause(static_cast<int>(std::max<std::int64_t>(0, milliseconds - spent)));
}

namespace {

ModelChangeResult Ended(ModelChangeResult result, ModelChangeEnd end) {
  result.end = end;
  return result;
}

}  // namespace

ModelChangeResult ChangeComputerType(ModelChangeCaller& caller) {
  ModelChangeResult result;
  caller.ShowStatus(kBeginningStatus);
  caller.Pause(kBeginPauseMs);
  if (!caller.ChoosePort(result.choice)) return Ended(result, ModelChangeEnd::kStopped);
  result.opening = OpenCommPort(result.choice.port, result.choice.delay);
  if (!result.opening.opened) return Ended(result, ModelChangeEnd::kNotOpened);

  caller.ShowStatus(kSettingTypeStatus);
  if (!caller.PauseBeforeWriting(kSetTypePauseMs)) return Ended(result, ModelChangeEnd::kStopped);
  // The model counts as it is now, after the pauses.
  result.written = caller.ChooseModelCode();
  if (sAPI_Write_Byte(SAPI_MODEL_ADDRESS, result.written) == 0) return Ended(result, ModelChangeEnd::kWriteFailed);

  // A dive computer may acknowledge the write and keep its old byte.
  result.held = static_cast<std::uint8_t>(sAPI_Read_Byte(SAPI_MODEL_ADDRESS));
  if (sAPI_Error() != SAPI_ERROR_NONE) return Ended(result, ModelChangeEnd::kReadBackFailed);
  if (result.held != result.written) {
    sAPI_ThrowError(SAPI_ERROR_CANT_SET_MODEL);
    return Ended(result, ModelChangeEnd::kNotKept);
  }
  caller.ShowStatus(kFinishedStatus);
  return Ended(result, ModelChangeEnd::kDone);
}

std::string WrittenExplanation(const ModelChangeResult& result) {
  const std::string address = HexByte(SAPI_MODEL_ADDRESS);
  switch (result.end) {
    case ModelChangeEnd::kNotKept:
      return "The dive computer took the write of " + CodeText(result.written) + " at " + address + " but holds " +
             CodeText(result.held) + " there now. Nothing else was changed.";
    case ModelChangeEnd::kReadBackFailed:
      return CodeText(result.written) + " was written at " + address +
             ", but reading it back failed: what the dive computer holds there now is not known. Nothing else was "
             "changed.";
    default:
      return {};
  }
}

}  // namespace tidewren::procedures
