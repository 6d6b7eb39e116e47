// The tidewren-cli jobs run in rounds, each job once a round, so that a drift
// in the machine's speed hits every job alike; every other round runs them in
// the opposite order, so that no job always follows the same one. A job that
// follows the one before it (CliJob::followsPrevious) keeps its place after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cli_jobs.h"

namespace tidewren::bench {

// The order of the jobs' indices in a round, forward or backward.
std::vector<std::size_t> RoundOrder(const std::vector<CliJob>& jobs, bool backward);

struct RoundsResult {
  std::vector<std::vector<std::int64_t>> wallNs;  // per job, one per round
  bool ok = false;
  std::string failure;  // the job and its exit status, when one failed
};

// Runs `rounds` rounds, the first forward, with XDG_DATA_HOME at `directory`.
RoundsResult RunRounds(const std::vector<CliJob>& jobs, int rounds, const JobDirectory& directory);

struct TracedPackets {
  std::vector<int> hostPackets;  // per job
  bool ok = false;
  std::string failure;
};

// Runs each job once, forward, with its packet trace in a file of its own,
// and counts the packets it sent.
TracedPackets CountJobPackets(const std::vector<CliJob>& jobs, const JobDirectory& directory);

}  // namespace tidewren::bench
