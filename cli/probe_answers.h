// What came back to the interface probes when none succeeded. The link ends a
// failed probe with one code ("The Interface was Not Detected") whatever came,
// so the answer is told by how long each attempt took: a probe answered by no
// byte at all waits out the full 2000 ms for a first byte; one answered in
// part waits 900 ms and more for the missing bytes; a whole answer with a
// wrong checksum is over at once.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace tidewren::cli {

enum class ProbeAnswer { kNoByte, kIncomplete, kGarbled };

// `attempt`: from the progress notice before a probe to the next notice, which
// includes the probe's send, its pause (delay × 5 + 30 ms) and the 250 ms pause
// after the failed attempt.
ProbeAnswer ClassifyProbe(std::chrono::milliseconds attempt, int delay);

// One line that says what came back, and one that says what to check.
std::vector<std::string> SilenceHints(const std::vector<ProbeAnswer>& answers);

}  // namespace tidewren::cli
