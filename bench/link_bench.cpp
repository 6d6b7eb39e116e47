// tidewren-bench: the link's work over tidewren-sim on a real pseudo-terminal,
// timed against the protocol's floor:
//   - the model change: open the port, write the model byte;
//   - the dive download: a full log (about 8 KiB of dives);
// then whole tidewren-cli jobs, on an emulator of their own, each against the
// floor of the least exchanges that do it (cli_bench.h), and set-model with
// its backup against set-model --no-backup.
//
//   tidewren-bench [--runs N] [--latency MS] [--dives N]
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_run.h"
#include "cli_bench.h"
#include "link/protocol.h"
#include "link/link_reset.h"
#include "protocol_floor.h"
#include "sim/dive_log.h"
#include "sim/process/sim_process.h"
#include "tidewren/sapi.h"

using namespace tidewren;

namespace {

struct Options {
  int runs = 5;
  int latencyMs = 5;
  int dives = 22;  // about 8 KiB with the generator's lengths
};

Options Parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--runs") == 0) o.runs = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--latency") == 0) o.latencyMs = std::max(0, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--dives") == 0) o.dives = std::max(0, std::atoi(argv[i + 1]));
  }
  return o;
}

bool OpenAndWriteModel(const char* port) {
  if (sAPI_OpenCommPort(port, protocol::kDelayDefault) != protocol::kDelayDefault) return false;
  return sAPI_Write_Byte(protocol::kModelAddress, protocol::kModelVyper) == 1;
}

bool DownloadAndRelease() {
  ComputerData data{};
  const bool ok = sAPI_DownloadDives(&data) == 1;
  sAPI_FreeDiveData(&data);
  return ok;
}

double Ms(std::int64_t ns) { return static_cast<double>(ns) / 1e6; }

std::int64_t ChildCpuNs() {
  rusage r{};
  getrusage(RUSAGE_CHILDREN, &r);
  return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1'000'000'000LL +
         (r.ru_utime.tv_usec + r.ru_stime.tv_usec) * 1000LL;
}

long PeakRssKiB() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return r.ru_maxrss;
}

std::size_t LogBytes(int dives) {
  std::size_t bytes = 0;
  for (const auto& dive : sim::GenerateDiveLog(1, static_cast<std::size_t>(dives))) {
    bytes += sim::WireBytes(dive).size();
  }
  return bytes;
}

void Report(const char* what, const std::vector<bench::Sample>& samples, const bench::Floor& floor) {
  const bench::Sample median = bench::Median(samples);
  std::printf("%s, %zu runs\n", what, samples.size());
  std::printf("  median wall       %9.1f ms\n", Ms(median.wallNs));
  std::printf("  protocol floor    %9.1f ms  (pauses %.1f ms; wire time %.1f ms if nothing "
              "overlapped; %lld answers)\n",
              Ms(floor.criticalPathNs), Ms(floor.pausesNs), Ms(floor.wireNs),
              static_cast<long long>(floor.answers));
  std::printf("  wall / floor      %9.4f\n",
              static_cast<double>(median.wallNs) / static_cast<double>(floor.criticalPathNs));
  std::printf("  CPU (link)        %9.2f ms  = %.3f%% of wall\n", Ms(median.cpuNs),
              100.0 * static_cast<double>(median.cpuNs) / static_cast<double>(median.wallNs));
}

// Runs `calls` `runs` times; false when one fails.
bool Repeat(int runs, const std::function<bool()>& calls, std::vector<bench::Sample>& samples,
            std::int64_t& totalWall) {
  for (int i = 0; i < runs; ++i) {
    samples.push_back(bench::TimeRun(calls));
    totalWall += samples.back().wallNs;
    if (!samples.back().ok) {
      std::fprintf(stderr, "tidewren-bench: run %d failed with error %d\n", i + 1, sAPI_Error());
      return false;
    }
  }
  return true;
}

// Starts tidewren-sim with the bench's latency and dives; false, said on
// standard error, when it did not start.
bool StartSimulator(std::optional<sim::SimProcess>& simulator, const Options& options) {
  try {
    simulator.emplace(std::vector<std::string>{"--no-announce", "--latency", std::to_string(options.latencyMs),
                                               "--dives", std::to_string(options.dives)});
    return true;
  } catch (const std::runtime_error& e) {
    std::fprintf(stderr, "tidewren-bench: %s\n", e.what());
    return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = Parse(argc, argv);
  const std::int64_t latencyNs = options.latencyMs * 1'000'000LL;
  const auto dives = static_cast<std::size_t>(options.dives);

  const auto nothing = [](const char*) { return true; };
  const auto open = [](const char* port) {
    return sAPI_OpenCommPort(port, protocol::kDelayDefault) == protocol::kDelayDefault;
  };
  const bench::Floor changeFloor = bench::ComputeFloor(latencyNs, dives, nothing, OpenAndWriteModel);
  const bench::Floor downloadFloor =
      bench::ComputeFloor(latencyNs, dives, open, [](const char*) { return DownloadAndRelease(); });
  if (!changeFloor.ok || !downloadFloor.ok) {
    std::fprintf(stderr, "tidewren-bench: the link calls failed in virtual time\n");
    return 1;
  }

  std::optional<sim::SimProcess> simulator;
  if (!StartSimulator(simulator, options)) return 1;
  const std::string port = simulator->port();
  link::ResetLinkState();
  std::int64_t totalWall = 0;
  std::vector<bench::Sample> changes;
  if (!Repeat(options.runs, [&] { return OpenAndWriteModel(port.c_str()); }, changes, totalWall)) {
    return 1;
  }
  const long rssBefore = PeakRssKiB();
  std::vector<bench::Sample> downloads;
  if (!Repeat(options.runs, DownloadAndRelease, downloads, totalWall)) return 1;
  const long rssAfter = PeakRssKiB();
  sAPI_CloseCommPort();
  simulator->Stop();
  const std::int64_t simCpu = ChildCpuNs();  // the emulator's alone: no other child has ended yet

  std::printf("tidewren-sim latency %d ms\n\n", options.latencyMs);
  Report("open + write of the model byte", changes, changeFloor);
  std::printf("\n");
  char title[128];
  std::snprintf(title, sizeof title, "dive download: %d dives, %zu bytes", options.dives,
                LogBytes(options.dives));
  Report(title, downloads, downloadFloor);
  std::printf("  peak memory       %9ld KiB before the downloads, %ld KiB after\n", rssBefore,
              rssAfter);
  std::printf("\nCPU (tidewren-sim) %.2f ms over these runs = %.3f%% of their wall\n\n", Ms(simCpu),
              100.0 * static_cast<double>(simCpu) / static_cast<double>(totalWall));
  std::fflush(stdout);

  // The CLI jobs get an emulator of their own, so that the CPU time above
  // is the first one's during the link's runs alone.
  std::optional<sim::SimProcess> cliSimulator;
  if (!StartSimulator(cliSimulator, options)) return 1;
  return bench::BenchCliJobs(cliSimulator->port(), options.runs, latencyNs, dives) ? 0 : 1;
}
