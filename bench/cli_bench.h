// Whole tidewren-cli jobs over tidewren-sim on a pseudo-terminal, each against
// its floor: the least exchanges that do the job, run in virtual time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tidewren::bench {

// Prints, for each job: the exchanges it made and the least it needs, the
// floor, its median wall time and the median of its runs' wall / floor; then
// set-model's backup against --no-backup. `port` is served by a tidewren-sim
// with `latencyNs` and `dives` generated dives. False when a job failed.
bool BenchCliJobs(const std::string& port, int rounds, std::int64_t latencyNs, std::size_t dives);

}  // namespace tidewren::bench
