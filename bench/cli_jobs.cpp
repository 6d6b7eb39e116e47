/*
 * Defines the jobs as argument lists paired with their least link calls, prepares the device and
 * files they rely on, and counts sent packets in a trace. Arguments are functions, called at each
 * run, so that a job can depend on what an earlier one left behind. PrepareCliJobs must succeed
 * before the table's restore job can run, as it writes the file that job names.
 */
#include "cli_jobs.h"

#include <fstream>

#include "cli_process.h"
#include "least_work.h"

namespace tidewren::bench {

namespace {

constexpr char kDumpFile[] = "dump.json";
// Kept apart from the plain dump, which the dump job writes again at each run, so the restore
// job's input stays as prepared.
constexpr char kChangedDumpFile[] = "changed-dump.json";

// Wraps arguments known in advance; each call returns a fresh copy.
std::function<std::vector<std::string>()> Fixed(std::vector<std::string> args) {
  return [args] { return args; };
}

// The time stamp before each trace line's direction, and the direction of a
// packet the host sent.
constexpr char kStampEnd[] = " ms  ";
constexpr char kSentMark[] = "\u2192 ";

// The mark must stand directly after the first stamp end, so an arrow later in the line does not
// count. The sizes are in bytes, less the closing null, because the arrow takes more than one byte
// in UTF-8.
bool IsHostPacketLine(const std::string& line) {
  const std::size_t stampEnd = line.find(kStampEnd);
  return stampEnd != std::string::npos &&
         line.compare(stampEnd + sizeof kStampEnd - 1, sizeof kSentMark - 1, kSentMark) == 0;
}

std::vector<std::string> SetModel(const std::string& port) { return {"set-model", "--port", port, "-q", "vyper"}; }

std::vector<std::string> WriteTwoBytes(const std::string& port) {
  return {"write", "--port", port, "0x40", "12", "34"};
}

std::vector<std::string> Dump(const std::string& port, const JobDirectory& directory) {
  return {"dump", "--port", port, "-o", directory.File(kDumpFile)};
}

}  // namespace

std::string ChangedDumpFile(const JobDirectory& directory) { return directory.File(kChangedDumpFile); }

std::vector<CliJob> CliJobs(const std::string& port, const JobDirectory& directory) {
  // The port is copied but the directory is held by reference, so the directory must outlive the
  // returned table.
  const auto undoArguments = [port, &directory] {
    return std::vector<std::string>{"undo", "--port", port, "--yes", directory.NewestBackupBy("restore")};
  };
  return {
      {"set-model vyper", Fixed(SetModel(port)), LeastSetModel},
      {"set-model --no-backup vyper", Fixed({"set-model", "--no-backup", "--port", port, "-q", "vyper"}),
       LeastSetModel},
      {"write 0x40 12 34", Fixed(WriteTwoBytes(port)), LeastWriteTwoBytes},
      {"dump (plain)", Fixed(Dump(port, directory)), LeastPlainDump},
      {"restore (1 byte changed)", Fixed({"restore", "--port", port, "--yes", ChangedDumpFile(directory)}),
       LeastRestoreOfOneByte},
      {"undo of that restore", undoArguments, LeastRestoreOfOneByte, true},
      {"dives", Fixed({"dives", "--port", port}), LeastDiveDownload},
      {"probe", Fixed({"probe", "--port", port}), LeastProbe},
  };
}

bool PrepareCliJobs(const std::string& port, const JobDirectory& directory, std::string& failure) {
  // The dump comes last so that it holds the bytes just written: 0x12 at 0x40, which the changed
  // copy turns into 0x13.
  const std::vector<std::vector<std::string>> steps = {SetModel(port), WriteTwoBytes(port), Dump(port, directory)};
  for (const std::vector<std::string>& step : steps) {
    const CliRun run = RunCli(step, directory.path());
    if (!run.ok()) {
      failure = CliCommandText(step) + " ended with status " + std::to_string(run.status);
      return false;
    }
  }
  if (!CopyDumpWithByteChanged(directory.File(kDumpFile), ChangedDumpFile(directory), kRestoredAddress)) {
    failure = "cannot make " + ChangedDumpFile(directory) + " from " + directory.File(kDumpFile);
    return false;
  }
  return true;
}

int CountHostPackets(const std::string& tracePath) {
  std::ifstream trace(tracePath);
  // An unreadable file is told apart from a trace with no sent packets, which gives 0.
  if (!trace) return -1;
  int packets = 0;
  for (std::string line; std::getline(trace, line);) {
    if (IsHostPacketLine(line)) ++packets;
  }
  return packets;
}

}  // namespace tidewren::bench
