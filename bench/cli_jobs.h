// The tidewren-cli jobs the bench times, each with the least link calls that
// do it, and the count of the packets a job sent, from its packet trace.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "job_files.h"
#include "protocol_floor.h"

namespace tidewren::bench {

struct CliJob {
  std::string name;
  // The job's arguments, made when it runs: undo names the backup that the
  // restore before it made.
  std::function<std::vector<std::string>()> arguments;
  LinkCalls leastWork;  // the job's floor (least_work.h)
  // Runs right after the job before it in every round, whatever the round's
  // order, because it puts back what that job changed.
  bool followsPrevious = false;
};

// The jobs on `port`, with their files in `directory`. Adjacent in the
// table: set-model with its backup and with --no-backup (whose ratio is
// reported), and restore followed by the undo of its backup.
std::vector<CliJob> CliJobs(const std::string& port, const JobDirectory& directory);
// The places in that table of set-model with its backup and with --no-backup.
inline constexpr std::size_t kSetModelJob = 0;
inline constexpr std::size_t kSetModelNoBackupJob = 1;

// The file that restore uploads, made by PrepareCliJobs.
std::string ChangedDumpFile(const JobDirectory& directory);

// Brings the device to the state the jobs keep it in (the model and the
// bytes that set-model and write write), then dumps it and makes the dump
// that restore uploads, differing in one byte (least_work.h's
// kRestoredAddress). False with `failure` said when a step failed.
bool PrepareCliJobs(const std::string& port, const JobDirectory& directory, std::string& failure);

// The lines of a packet trace (link/trace.cpp) for packets the host sent;
// -1 when the file cannot be read.
int CountHostPackets(const std::string& tracePath);

}  // namespace tidewren::bench
