/*
 * Runs the job table in timed rounds, and once more simply to count packets. Both runners fetch a
 * job's arguments immediately before starting it, because they may name a file the previous job
 * made. Both stop at the first failure, leaving ok false and the results gathered so far.
 */
#include "job_rounds.h"

#include <algorithm>

#include "cli_process.h"

namespace tidewren::bench {

namespace {

std::string Failed(const std::vector<std::string>& args, const CliRun& run) {
  return CliCommandText(args) + " ended with status " + std::to_string(run.status);
}

}  // namespace

// Reverses whole groups and not single jobs. With eight jobs of which job 5 follows job 4, the
// backward order is 7 6 4 5 3 2 1 0.
std::vector<std::size_t> RoundOrder(const std::vector<CliJob>& jobs, bool backward) {
  // Groups of jobs that keep their order, each a job and those that follow it.
  std::vector<std::vector<std::size_t>> groups;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    // The first job opens a group even if it is marked as a follower.
    if (groups.empty() || !jobs[i].followsPrevious) groups.emplace_back();
    groups.back().push_back(i);
  }
  if (backward) std::reverse(groups.begin(), groups.end());
  std::vector<std::size_t> order;
  for (const auto& group : groups) order.insert(order.end(), group.begin(), group.end());
  return order;
}

RoundsResult RunRounds(const std::vector<CliJob>& jobs, int rounds, const JobDirectory& directory) {
  RoundsResult result;
  result.wallNs.resize(jobs.size());
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t job : RoundOrder(jobs, round % 2 == 1)) {
      const std::vector<std::string> args = jobs[job].arguments();
      const CliRun run = RunCli(args, directory.path());
      if (!run.ok()) {
        result.failure = Failed(args, run);
        return result;
      }
      // Filed by table index, not by place in the round, so entry r of every job comes from round
      // r.
      result.wallNs[job].push_back(run.wallNs);
    }
  }
  result.ok = true;
  return result;
}

TracedPackets CountJobPackets(const std::vector<CliJob>& jobs, const JobDirectory& directory) {
  TracedPackets result;
  for (std::size_t job = 0; job < jobs.size(); ++job) {
    const std::vector<std::string> args = jobs[job].arguments();
    // The index in the name keeps the traces apart; a shared file would add earlier jobs' packets
    // to the count.
    const std::string trace = directory.File("trace-" + std::to_string(job) + ".txt");
    const CliRun run = RunCli(args, directory.path(), trace);
    if (!run.ok()) {
      result.failure = Failed(args, run);
      return result;
    }
    const int packets = CountHostPackets(trace);
    if (packets < 0) {
      result.failure = CliCommandText(args) + " left no packet trace in " + trace;
      return result;
    }
    result.hostPackets.push_back(packets);
  }
  result.ok = true;
  return result;
}

}  // namespace tidewren::bench
