// probe and set-model: the model code at 0x24.
#include <cstdint>

#include "cli/commands.h"
#include "cli/dumps/backup_before_write.h"
#include "cli/json_writer.h"
#include "cli/link_session.h"
#include "cli/result_output.h"
#include "cli/write_check.h"
#include "cli/values.h"
#include "procedures/model_change.h"
#include "procedures/model_code.h"
#include "procedures/pause.h"
#include "tidewren/sapi.h"

namespace tidewren::cli {

namespace {

// set-model's result names its backup too (null with --no-backup).
std::string ModelResult(const Invocation& in, const std::string& port, std::uint8_t code,
                        const std::string* backup = nullptr) {
  if (!in.json) return ModelName(code) + "\n";
  Json json;
  json["port"] = port;
  json["code"] = code;
  json["model"] = ModelName(code);
  if (backup != nullptr) json["backup"] = backup->empty() ? Json(nullptr) : Json(*backup);
  return JsonText(json);
}

// set-model's part of the computer-type change: texts to the console, the
// procedures' pauses (procedures/pause.h), the port from the command line,
// and the backup of 0x24 (as the open's probe read it) saved inside the
// pause before the write, so that it costs no time.
class SetModel final : public procedures::ModelChangeCaller {
 public:
  SetModel(const Invocation& in, Console& console, LinkSession& link) : in_(in), console_(console), link_(link) {}

  Failure stopped;     // why the procedure was stopped
  std::string backup;  // the backup's path; empty with --no-backup

 private:
  void ShowStatus(const char* text) override { console_.LinkStatus(text); }
  void Pause(int milliseconds) override { procedures::PauseMs(milliseconds); }
  bool ChoosePort(procedures::PortChoice& choice) override {
    stopped = link_.ChoosePort(in_.port);
    choice = {link_.port(), in_.delay};
    return !stopped.failed();
  }
  bool PauseBeforeWriting(int milliseconds) override {
    if (!in_.backup) return ModelChangeCaller::PauseBeforeWriting(milliseconds);
    return PauseAround(milliseconds, [this] {
      stopped = BackUp();
      return !stopped.failed();
    });
  }
  std::uint8_t ChooseModelCode() override { return in_.model; }

  Failure BackUp() {
    std::uint8_t former = 0;
    if (Failure f = link_.ModelCode(former, "reading the model code at 0x24 to back it up"); f.failed()) return f;
    return BackUpBeforeWriting(in_, link_.port(), console_, PartialDump({{kModelAddress, {former}}}), in_.model,
                               backup);
  }

  const Invocation& in_;
  Console& console_;
  LinkSession& link_;
};

}  // namespace

Failure RunProbe(const Invocation& in, Console& console) {
  LinkSession link(console);
  if (Failure f = link.Open(in.port, in.delay); f.failed()) return f;
  std::uint8_t code = 0;
  if (Failure f = link.ModelCode(code, "reading the model code at 0x24"); f.failed()) return f;
  return WriteResult("", ModelResult(in, link.port(), code));
}

namespace {

// After a write that went out: what 0x24 holds, as --json gives it.
std::string HeldResult(const std::string& port, const procedures::ModelChangeResult& result,
                       const std::string& backup) {
  static const char* const kHoldings[] = {"as written", "unchanged", "other", "not known"};
  Json json;
  json["port"] = port;
  json["written"] = result.written;
  json["held"] = result.heldKnown ? Json(result.held) : Json(nullptr);
  json["holds"] = kHoldings[static_cast<int>(procedures::ModelHolding(result))];
  json["backup"] = backup.empty() ? Json(nullptr) : Json(backup);
  return JsonText(json);
}

// How to see what 0x24 holds, and how to put back what it held.
std::string SeeAndUndo(const std::string& port, const std::string& backup) {
  return "'tidewren-cli probe --port " + port + "' shows what it holds; " +
         (backup.empty() ? "'tidewren-cli set-model --port " + port + " vyper|gekko' sets a model again"
                         : "'tidewren-cli undo --port " + port + " " + backup + "' writes back what it held");
}

// A write whose acknowledgement failed after its command had left: the
// link's message, then what 0x24 holds (read back once), or, after a stop,
// that the write may have reached the dive computer.
Failure UnacknowledgedWrite(const Invocation& in, LinkSession& link, const procedures::ModelChangeResult& result,
                            const std::string& backup) {
  Failure failure = link.TransferFailure("writing the model code at 0x24");
  if (!result.writeSent) return failure;
  for (std::string& hint : WriteWentOutHints(procedures::HeldText(result), result.heldKnown,
                                             SeeAndUndo(link.port(), backup))) {
    failure.hints.push_back(std::move(hint));
  }
  if (in.json) WriteResult("", HeldResult(link.port(), result, backup));
  return failure;
}

}  // namespace

// The window's procedure (procedures/model_change.h), which reads 0x24 back
// before "Finished".
Failure RunSetModel(const Invocation& in, Console& console) {
  using procedures::ModelChangeEnd;
  LinkSession link(console);
  sAPI_SetExtendedAddressAccess(1);
  SetModel caller(in, console, link);
  const procedures::ModelChangeResult result = procedures::ChangeComputerType(caller);
  switch (result.end) {
    case ModelChangeEnd::kDone: return WriteResult("", ModelResult(in, link.port(), result.held, &caller.backup));
    case ModelChangeEnd::kStopped: return caller.stopped;
    case ModelChangeEnd::kNotOpened: return link.OpenFailure(result.opening);
    case ModelChangeEnd::kWriteFailed: return UnacknowledgedWrite(in, link, result, caller.backup);
    case ModelChangeEnd::kReadBackFailed: {
      Failure failure = link.TransferFailure("reading the model code at 0x24 back");
      failure.hints.push_back(procedures::HeldText(result) + "; " + SeeAndUndo(link.port(), caller.backup));
      if (in.json) WriteResult("", HeldResult(link.port(), result, caller.backup));
      return failure;
    }
    case ModelChangeEnd::kNotKept: break;
  }
  if (in.json) WriteResult("", HeldResult(link.port(), result, caller.backup));
  return {ExitCode::kTransfer,
          LinkMessage() + ": the model code at 0x24 reads " + HexByte(result.held) + " after the write, not " +
              HexByte(result.written),
          {"the dive computer took the write, but " + procedures::HeldText(result) +
           "; try again, and check the cable"}};
}

}  // namespace tidewren::cli
