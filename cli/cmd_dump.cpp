// dump: download the dive computer's memory 0 to 112 (the EX form with
// --extended) and write it as a dump file. The destination is made ready
// before the port is opened: a download is not spent on a result that could
// not be kept.
#include "cli/commands.h"
#include "cli/dump_file.h"
#include "cli/link_session.h"
#include "cli/result_output.h"
#include "tidewren/sapi.h"

namespace tidewren::cli {

Failure RunDump(const Invocation& in, Console& console) {
  ResultOutput output;
  if (Failure f = output.Prepare(in.output); f.failed()) return f;
  LinkSession link(console);
  if (Failure f = link.Open(in.port, in.delay); f.failed()) return f;
  ComputerData record{};
  link.StartProgress(ProgressKind::kSteps, "dump", LinkSession::DownloadSteps(in.extended));
  const bool done = (in.extended ? sAPI_DownloadComputerDataEX(&record) : sAPI_DownloadComputerData(&record)) != 0;
  link.EndProgress();
  if (!done) return link.TransferFailure("downloading the computer data");
  return output.Deliver(FormatDump(record, in.extended ? ImageForm::kExtended : ImageForm::kPlain));
}

}  // namespace tidewren::cli
