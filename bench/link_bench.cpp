// tidewren-bench: the model change (open the port, write the model byte) over
// tidewren-sim on a real pseudo-terminal, timed against the protocol's floor.
//
//   tidewren-bench [--runs N] [--latency MS]
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_run.h"
#include "link_state.h"
#include "protocol_floor.h"
#include "tests/sim/sim_process.h"
#include "tidewren/sapi.h"

using namespace tidewren;

namespace {

struct Options {
  int runs = 5;
  int latencyMs = 5;
};

Options Parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--runs") == 0) o.runs = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--latency") == 0) o.latencyMs = std::max(0, std::atoi(argv[i + 1]));
  }
  return o;
}

bool OpenAndWriteModel(const char* port) {
  if (sAPI_OpenCommPort(port, 6) != 6) return false;
  return sAPI_Write_Byte(0x24, 0x0A) == 1;
}

double Ms(std::int64_t ns) { return static_cast<double>(ns) / 1e6; }

std::int64_t ChildCpuNs() {
  rusage r{};
  getrusage(RUSAGE_CHILDREN, &r);
  return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1'000'000'000LL +
         (r.ru_utime.tv_usec + r.ru_stime.tv_usec) * 1000LL;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = Parse(argc, argv);
  const std::int64_t latencyNs = options.latencyMs * 1'000'000LL;

  const bench::Floor floor =
      bench::ComputeFloor(latencyNs, [](const char* port) { OpenAndWriteModel(port); });

  sim::testing::SimProcess simulator;
  const std::string port = simulator.Start(
      TIDEWREN_SIM_EXECUTABLE, {"--no-announce", "--latency", std::to_string(options.latencyMs)});
  if (port.empty()) {
    std::fprintf(stderr, "tidewren-bench: tidewren-sim did not start\n");
    return 1;
  }
  link::ResetLinkState();
  std::vector<bench::Sample> samples;
  std::int64_t totalWall = 0;
  for (int i = 0; i < options.runs; ++i) {
    samples.push_back(bench::TimeRun([&] { return OpenAndWriteModel(port.c_str()); }));
    totalWall += samples.back().wallNs;
    if (!samples.back().ok) {
      std::fprintf(stderr, "tidewren-bench: run %d failed with error %d\n", i + 1, sAPI_Error());
      return 1;
    }
  }
  sAPI_CloseCommPort();
  simulator.Stop();
  const std::int64_t simCpu = ChildCpuNs();

  const bench::Sample median = bench::Median(samples);
  std::printf("open + write of the model byte over tidewren-sim, %d runs, latency %d ms\n",
              options.runs, options.latencyMs);
  std::printf("  median wall       %9.1f ms\n", Ms(median.wallNs));
  std::printf("  protocol floor    %9.1f ms  (pauses %.1f ms, wire time %.1f ms if nothing "
              "overlapped, %lld answers x %d ms latency)\n",
              Ms(floor.criticalPathNs), Ms(floor.pausesNs), Ms(floor.wireNs),
              static_cast<long long>(floor.answers), options.latencyMs);
  std::printf("  wall / floor      %9.4f\n",
              static_cast<double>(median.wallNs) / static_cast<double>(floor.criticalPathNs));
  std::printf("  CPU (link)        %9.2f ms  = %.3f%% of wall\n", Ms(median.cpuNs),
              100.0 * static_cast<double>(median.cpuNs) / static_cast<double>(median.wallNs));
  std::printf("  CPU (tidewren-sim)%9.2f ms over all runs = %.3f%% of their wall\n", Ms(simCpu),
              100.0 * static_cast<double>(simCpu) / static_cast<double>(totalWall));
  return 0;
}
