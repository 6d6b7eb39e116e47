/*
 * Runs the computer-type change as one straight sequence: choose and open the port, pause, choose
 * the model, write one byte, read it back and compare. Each early exit goes through Ended, which
 * stamps the reason on a result already filled with what was learnt so far. ModelHolding then
 * sorts that result into what the address holds, and HeldText and WrittenExplanation turn it into
 * sentences, so they depend on the flags set along the way.
 */
#include "procedures/model_change.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "procedures/model_code.h"
#include "tidewren/sapi.h"

namespace tidewren::procedures {

std::int64_t ModelChangeCaller::MonotonicMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void ModelChangeCaller::PauseRest(int milliseconds, std::int64_t started) {
  const std::int64_t spent = MonotonicMs() - started;
  // Work that took 400 ms of a 1000 ms pause leaves 600; work that overran gives 0, not a negative
  // pause.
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
  result.before = sAPI_ProbedModelCode();  // forgotten once the write starts
  if (sAPI_Write_Byte(SAPI_MODEL_ADDRESS, result.written) == 0) {
    // Reading back here does not hide the failure: AfterFailedWrite puts the write's own error
    // back for the caller to show.
    const FailedWrite after = AfterFailedWrite(SAPI_MODEL_ADDRESS, 1);
    result.writeSent = after.sent;
    result.heldKnown = after.read;
    // A successful read-back of one byte leaves exactly one element, so front() exists.
    if (after.read) result.held = after.held.front();
    return Ended(result, ModelChangeEnd::kWriteFailed);
  }
  result.writeSent = true;

  // A dive computer may acknowledge the write and keep its old byte.
  if (!ReadBack(SAPI_MODEL_ADDRESS, &result.held, 1)) return Ended(result, ModelChangeEnd::kReadBackFailed);
  result.heldKnown = true;
  if (result.held != result.written) {
    // The write and the read-back both succeeded, so the link has no error to show; one is raised
    // here for the caller.
    sAPI_ThrowError(SAPI_ERROR_CANT_SET_MODEL);
    return Ended(result, ModelChangeEnd::kNotKept);
  }
  caller.ShowStatus(kFinishedStatus);
  return Ended(result, ModelChangeEnd::kDone);
}

Holding ModelHolding(const ModelChangeResult& result) {
  // An unknown code of -1 becomes 0xFF here, but the empty span below keeps that value out of the
  // comparison.
  const std::uint8_t before = static_cast<std::uint8_t>(result.before);
  const std::vector<std::uint8_t> held{result.held};
  return HoldingOf(std::span(&result.written, 1),
                   result.before < 0 ? std::span<const std::uint8_t>() : std::span(&before, 1),
                   result.heldKnown ? &held : nullptr);
}

std::string HeldText(const ModelChangeResult& result) {
  const std::string address = HexByte(SAPI_MODEL_ADDRESS);
  switch (ModelHolding(result)) {
    case Holding::kAsWritten: return address + " holds " + CodeText(result.written) + " now, as written";
    case Holding::kUnchanged:
      return address + " still holds " + CodeText(result.held) + ", as before: the write did not change it";
    // An unknown earlier code drops the last clause, so the sentence claims nothing about it.
    case Holding::kOther:
      return address + " holds " + CodeText(result.held) + " now: not " + CodeText(result.written) +
             ", which was written" +
             (result.before < 0 ? std::string() : ", nor " + CodeText(static_cast<std::uint8_t>(result.before)) +
                                                      ", which it held before");
    case Holding::kNotKnown: break;
  }
  return "reading " + address + " back failed: whether it holds " + CodeText(result.written) +
         " now is not known";
}

std::string WrittenExplanation(const ModelChangeResult& result) {
  const std::string address = HexByte(SAPI_MODEL_ADDRESS);
  const std::string nothingElse = " Nothing else was changed.";
  switch (result.end) {
    case ModelChangeEnd::kNotKept:
      return "The dive computer took the write of " + CodeText(result.written) + " at " + address + ", but " +
             HeldText(result) + "." + nothingElse;
    case ModelChangeEnd::kReadBackFailed:
      return CodeText(result.written) + " was written at " + address +
             ", but reading it back failed: what the dive computer holds there now is not known." + nothingElse;
    case ModelChangeEnd::kWriteFailed:
      // The command never left, so there is no new byte the memory could hold and nothing to
      // explain.
      if (!result.writeSent) return {};
      return "The write of " + CodeText(result.written) + " at " + address +
             " went out, but its acknowledgement failed, so the dive computer may have stored it; " +
             HeldText(result) + "." + nothingElse;
    default:
      return {};
  }
}

}  // namespace tidewren::procedures
