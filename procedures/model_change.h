// The computer-type change, written once for the window (both faces) and
// tidewren-cli set-model: the status texts and their order, the two pauses,
// the open with its probes, the moment the model is chosen, the write of the
// model code at 0x24, the read-back and the outcome. Each caller gives it
// only what differs through ModelChangeCaller: where the texts go, how to
// pause, how the port and the model are read (on the window's thread, or
// from the command line) and what the pause after "Setting Computer Type"
// may hold (the CLI's backup).
//
// "Finished" is shown only once the byte has been read back as written
// (procedures/read_back.h, on a clean line). Any other end leaves the link's
// error set for the caller to show: the failed call's own, or "Can't Set
// Model" when the dive computer kept another byte. A write that failed once
// its command had left is read back all the same, so that the caller can
// say what the dive computer holds.
#pragma once

#include <cstdint>
#include <string>

#include "procedures/port_opening.h"
#include "procedures/read_back.h"

namespace tidewren::procedures {

inline constexpr int kBeginPauseMs = 750;     // after "Beginning Procedure"
inline constexpr int kSetTypePauseMs = 1000;  // after "Setting Computer Type"
inline constexpr char kBeginningStatus[] = "Beginning Procedure";
inline constexpr char kSettingTypeStatus[] = "Setting Computer Type";
inline constexpr char kFinishedStatus[] = "Finished";

struct PortChoice {
  std::string port;
  std::int32_t delay = 0;
};

class ModelChangeCaller {
 public:
  virtual ~ModelChangeCaller() = default;
  // The procedure's own status texts (the link sends its own through its
  // status routine).
  virtual void ShowStatus(const char* text) = 0;
  virtual void Pause(int milliseconds) = 0;
  // After the first pause: the port and the delay to open it with. False
  // stops the procedure before anything is opened; the caller knows why.
  virtual bool ChoosePort(PortChoice& choice) = 0;
  // The pause after "Setting Computer Type". A caller with work that fits
  // in it does the work here and pauses for the rest (PauseAround). False
  // stops the procedure before the write; the caller knows why.
  virtual bool PauseBeforeWriting(int milliseconds) {
    Pause(milliseconds);
    return true;
  }
  // After both pauses: the model code to write.
  virtual std::uint8_t ChooseModelCode() = 0;

 protected:
  // Runs `work`, then, when it succeeded, pauses for what is left of
  // `milliseconds` on a monotonic clock; the work's own result.
  template <typename Work>
  bool PauseAround(int milliseconds, Work&& work) {
    const std::int64_t started = MonotonicMs();
    if (!work()) return false;
    PauseRest(milliseconds, started);
    return true;
  }

 private:
  static std::int64_t MonotonicMs();
  void PauseRest(int milliseconds, std::int64_t started);
};

enum class ModelChangeEnd {
  kDone,            // written and read back as written: "Finished" shown
  kStopped,         // the caller stopped it (ChoosePort or PauseBeforeWriting)
  kNotOpened,       // sAPI_OpenCommPort failed: see `opening`
  kWriteFailed,     // sAPI_Write_Byte failed: see `writeSent` and `heldKnown`
  kReadBackFailed,  // written, but the read-back failed: what 0x24 holds is not known
  kNotKept,         // written, but 0x24 reads back `held`: "Can't Set Model" is the link's error
};

struct ModelChangeResult {
  ModelChangeEnd end = ModelChangeEnd::kStopped;
  PortChoice choice;     // the port and delay chosen
  PortOpening opening;   // what the open reported
  std::uint8_t written = 0;
  // The code at 0x24 before the write, as the open's probe read it; -1: not known.
  std::int32_t before = -1;
  // kWriteFailed: the write command had left, so 0x24 may hold `written`.
  bool writeSent = false;
  // `held` was read back: kDone, kNotKept, and kWriteFailed when the line still answered.
  bool heldKnown = false;
  std::uint8_t held = 0;  // what 0x24 read back
};

// What 0x24 holds after the write, by `before`, `written` and `held`; only
// for an end after the write command had left.
Holding ModelHolding(const ModelChangeResult& result);
// What 0x24 holds now, for a write whose command had left, without a full
// stop: "0x24 holds 0x0A (Vyper) now, as written" and so on.
std::string HeldText(const ModelChangeResult& result);

// The whole procedure; returns when it has ended.
ModelChangeResult ChangeComputerType(ModelChangeCaller& caller);

// What the dive computer holds now after an end that was not kDone, for the
// window's explanation of the failure; empty when nothing was sent to be
// written.
std::string WrittenExplanation(const ModelChangeResult& result);

}  // namespace tidewren::procedures
