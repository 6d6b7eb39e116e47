// dump: read the dive computer's memory 0 to 112 (30 to 75 and 83 to 112
// without --extended) and write it as a dump file. The destination is made
// ready before the port is opened: a download is not spent on a result that
// could not be kept.
#include <map>

#include "cli/commands.h"
#include "cli/dumps/block_transfers.h"
#include "cli/dumps/dump_file.h"
#include "cli/link_session.h"
#include "cli/result_output.h"
#include "tidewren/sapi.h"

namespace tidewren::cli {

Failure RunDump(const Invocation& in, Console& console) {
  ResultOutput output;
  if (Failure f = output.Prepare(in.output); f.failed()) return f;
  LinkSession link(console);
  const ImageForm form = in.extended ? ImageForm::kExtended : ImageForm::kPlain;
  sAPI_SetExtendedAddressAccess(in.extended ? 1 : 0);
  if (Failure f = link.Open(in.port, in.delay); f.failed()) return f;
  std::map<std::uint16_t, std::uint8_t> bytes;
  if (!ReadBlocks(link, "dump", FormBlocks(form), bytes)) return link.TransferFailure("downloading the computer data");
  return output.Deliver(FormatDump(RecordHolding(bytes), form));
}

}  // namespace tidewren::cli
