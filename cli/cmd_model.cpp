// probe and set-model: the model code at 0x24.
#include <chrono>
#include <cstdint>
#include <thread>

#include "cli/backup_before_write.h"
#include "cli/commands.h"
#include "cli/json_writer.h"
#include "cli/link_session.h"
#include "cli/result_output.h"
#include "cli/values.h"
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

void Pause(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

}  // namespace

Failure RunProbe(const Invocation& in, Console& console) {
  LinkSession link(console);
  if (Failure f = link.Open(in.port, in.delay); f.failed()) return f;
  const auto code = static_cast<std::uint8_t>(sAPI_Read_Byte(kModelAddress));
  if (sAPI_Error() != SAPI_ERROR_NONE) return link.TransferFailure("reading the model code at 0x24");
  return WriteResult("", ModelResult(in, link.port(), code));
}

// The window's procedure, then one more read of 0x24 to confirm the code.
// Unless --no-backup, 0x24 is read and backed up first: the link's probe
// reads it too, but does not hand over what it read.
Failure RunSetModel(const Invocation& in, Console& console) {
  LinkSession link(console);
  sAPI_SetExtendedAddressAccess(1);
  console.Status("Beginning Procedure");
  Pause(protocol::kBeginPauseMs);
  if (Failure f = link.Open(in.port, in.delay); f.failed()) return f;
  std::string backup;
  if (in.backup) {
    const auto former = static_cast<std::uint8_t>(sAPI_Read_Byte(kModelAddress));
    if (sAPI_Error() != SAPI_ERROR_NONE) return link.TransferFailure("reading the model code at 0x24 to back it up");
    if (Failure f =
            BackUpBeforeWriting(in, link.port(), console, PartialDump({{kModelAddress, {former}}}), in.model, backup);
        f.failed()) {
      return f;
    }
  }
  console.Status("Setting Computer Type");
  Pause(protocol::kSetTypePauseMs);
  if (sAPI_Write_Byte(kModelAddress, in.model) == 0) return link.TransferFailure("writing the model code at 0x24");
  console.Status("Finished");

  const auto code = static_cast<std::uint8_t>(sAPI_Read_Byte(kModelAddress));
  if (sAPI_Error() != SAPI_ERROR_NONE) return link.TransferFailure("reading the model code at 0x24 back");
  if (code != in.model) {
    return {ExitCode::kTransfer,
            "the model code at 0x24 reads " + HexByte(code) + " after the write, not " + HexByte(in.model),
            {"the dive computer took the write but kept its code; try again, and check the cable"}};
  }
  return WriteResult("", ModelResult(in, link.port(), code, &backup));
}

}  // namespace tidewren::cli
