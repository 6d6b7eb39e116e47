// Whole tidewren-cli jobs timed in pairs against tidewren-sim: each pair runs
// job A and job B back to back, in alternating order (A B, then B A), so
// that neither gains from always going first; the figure is the median of
// the pairs' A / B ratios.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tidewren::bench {

struct PairedRuns {
  std::vector<std::int64_t> aNs;  // wall time of each run of A
  std::vector<std::int64_t> bNs;
  bool ok = false;
  std::string failure;  // the job and its exit status, when one failed

  double MedianRatio() const;  // of aNs[i] / bNs[i]
};

// Runs tidewren-cli with each argument list `pairs` times, its output
// discarded, with XDG_DATA_HOME (where its backups go) set to `dataHome`.
PairedRuns RunCliPairs(const std::vector<std::string>& a, const std::vector<std::string>& b, int pairs,
                       const std::string& dataHome);

}  // namespace tidewren::bench
