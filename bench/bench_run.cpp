/*
 * Reads system clocks around a callable and reduces repeated measurements to medians, which one
 * slow run hardly moves.
 */
#include "bench_run.h"

#include <time.h>

#include <algorithm>

namespace tidewren::bench {

namespace {
std::int64_t Clock(clockid_t id) {
  timespec ts{};
  clock_gettime(id, &ts);
  // The seconds are widened before the multiplication so that the product is 64-bit.
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000LL + ts.tv_nsec;
}
}  // namespace

Sample TimeRun(const std::function<bool()>& calls) {
  const std::int64_t wall0 = Clock(CLOCK_MONOTONIC);
  const std::int64_t cpu0 = Clock(CLOCK_PROCESS_CPUTIME_ID);
  Sample s;
  s.ok = calls();
  // The CPU clock is read inside the wall interval, in the reverse order of the start.
  s.cpuNs = Clock(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
  s.wallNs = Clock(CLOCK_MONOTONIC) - wall0;
  return s;
}

Sample Median(std::vector<Sample> samples) {
  if (samples.empty()) return {};
  std::sort(samples.begin(), samples.end(),
            [](const Sample& a, const Sample& b) { return a.wallNs < b.wallNs; });
  // An even count takes the upper middle: of four samples, the third.
  return samples[samples.size() / 2];
}

double MedianOf(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace tidewren::bench
