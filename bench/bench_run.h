// One timed run of link calls: wall time and this process's CPU time.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace tidewren::bench {

struct Sample {
  std::int64_t wallNs = 0;
  std::int64_t cpuNs = 0;
  bool ok = false;
};

Sample TimeRun(const std::function<bool()>& calls);

// The sample with the median wall time.
Sample Median(std::vector<Sample> samples);

// The median; the mean of the middle two for an even count; 0 for none.
double MedianOf(std::vector<double> values);

}  // namespace tidewren::bench
