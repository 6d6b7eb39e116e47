/*
 * Measures a table of command-line jobs against their virtual-time floors and prints the
 * comparison. BenchCliJobs drives it in a fixed order: directory, job table, floors, device
 * preparation, packet counts, timed rounds, report. The results share the job table's order, so
 * one index finds a job's floor, packet count and wall times. A failed step prints its reason to
 * stderr and ends the bench before the report.
 */
#include "cli_bench.h"

#include <cstdio>
#include <vector>

#include "bench_run.h"
#include "cli_jobs.h"
#include "job_rounds.h"
#include "protocol_floor.h"

namespace tidewren::bench {

namespace {

double Ms(std::int64_t ns) { return static_cast<double>(ns) / 1e6; }

bool Fail(const std::string& why) {
  std::fprintf(stderr, "tidewren-bench: %s\n", why.c_str());
  return false;
}

bool LeastWorkFloors(const std::vector<CliJob>& jobs, std::int64_t latencyNs, std::size_t dives,
                     std::vector<Floor>& floors) {
  // ComputeFloor takes two callables; the first has nothing to do here and just reports success,
  // so the job's own work is the second.
  const auto nothing = [](const char*) { return true; };
  for (const CliJob& job : jobs) {
    floors.push_back(ComputeFloor(latencyNs, dives, nothing, job.leastWork));
    // The floor is stored before it is checked, so on success floors[i] belongs to jobs[i].
    if (!floors.back().ok) return Fail("the least work of " + job.name + " failed in virtual time");
  }
  return true;
}

double MedianWallNs(const std::vector<std::int64_t>& wallNs) {
  return MedianOf(std::vector<double>(wallNs.begin(), wallNs.end()));
}

double MedianWallOverFloor(const std::vector<std::int64_t>& wallNs, std::int64_t floorNs) {
  std::vector<double> ratios;
  // Each run is divided by the floor before the median is taken: walls of 30, 36 and 33 ms over a
  // floor of 30 ms give 1.0, 1.2 and 1.1, so 1.1.
  for (std::int64_t ns : wallNs) ratios.push_back(static_cast<double>(ns) / static_cast<double>(floorNs));
  return MedianOf(ratios);
}

// Of a[i] / b[i]: runs of the same round.
double MedianRatio(const std::vector<std::int64_t>& wallNs, const std::vector<std::int64_t>& baseNs) {
  // Dividing within a round cancels a slowdown that both runs shared. With a = {20, 44} and b =
  // {10, 40} the ratios are 2.0 and 1.1, and the result is 1.55.
  std::vector<double> ratios;
  for (std::size_t i = 0; i < wallNs.size() && i < baseNs.size(); ++i) {
    ratios.push_back(static_cast<double>(wallNs[i]) / static_cast<double>(baseNs[i]));
  }
  return MedianOf(ratios);
}

void ReportJobs(const std::vector<CliJob>& jobs, const std::vector<Floor>& floors, const TracedPackets& packets,
                const RoundsResult& rounds, int roundCount) {
  std::printf("tidewren-cli jobs, %d rounds, the order reversed every other round\n", roundCount);
  std::printf(
      "  exchanges: packets the host sent, by the job's packet trace; least: by its least work,\n"
      "  whose virtual time is the floor; wall / floor: the median of the rounds' ratios\n");
  std::printf("  %-28s %9s %6s %11s %11s %14s\n", "job", "exchanges", "least", "floor ms", "wall ms", "wall / floor");
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    std::printf("  %-28s %9d %6lld %11.1f %11.1f %14.4f\n", jobs[i].name.c_str(), packets.hostPackets[i],
                static_cast<long long>(floors[i].exchanges), Ms(floors[i].criticalPathNs),
                MedianWallNs(rounds.wallNs[i]) / 1e6, MedianWallOverFloor(rounds.wallNs[i], floors[i].criticalPathNs));
  }
}

// set-model with its backup, which reads 0x24 inside the pause before the
// write, against set-model --no-backup: the ratio is 1 when the read is free.
void ReportBackupCost(const RoundsResult& rounds) {
  // These indices are places in the table that CliJobs returns, so reordering that table means
  // changing them too.
  const auto& withBackup = rounds.wallNs[kSetModelJob];
  const auto& withoutBackup = rounds.wallNs[kSetModelNoBackupJob];
  std::printf("\ntidewren-cli set-model with its backup against --no-backup, %zu rounds\n", withBackup.size());
  std::printf("  backup / --no-backup     %9.4f  (median of the rounds' ratios)\n",
              MedianRatio(withBackup, withoutBackup));
}

}  // namespace

bool BenchCliJobs(const std::string& port, int rounds, std::int64_t latencyNs, std::size_t dives) {
  // Declared before the jobs because the undo job keeps a reference to it. Its destructor removes
  // the files on every return path.
  JobDirectory directory;
  if (directory.path().empty()) return Fail("cannot make a directory for the tidewren-cli jobs");
  const std::vector<CliJob> jobs = CliJobs(port, directory);
  std::vector<Floor> floors;
  if (!LeastWorkFloors(jobs, latencyNs, dives, floors)) return false;
  std::string failure;
  // Must come before the jobs run: it makes the dump that the restore job uploads.
  if (!PrepareCliJobs(port, directory, failure)) return Fail(failure);
  const TracedPackets packets = CountJobPackets(jobs, directory);
  if (!packets.ok) return Fail(packets.failure);
  const RoundsResult timed = RunRounds(jobs, rounds, directory);
  if (!timed.ok) return Fail(timed.failure);
  ReportJobs(jobs, floors, packets, timed, rounds);
  ReportBackupCost(timed);
  return true;
}

}  // namespace tidewren::bench
