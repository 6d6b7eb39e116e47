// What came back to the interface probes when none succeeded, as the link
// reports it for each probe (sAPI_SetProbeCallbackRoutine), and the hints
// that follow from it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tidewren::cli {

enum class ProbeAnswer { kNoByte, kIncomplete, kGarbled };

// The answers among the link's probe outcomes (SAPI_PROBE_...), in order: a
// probe that was answered, or that failed on the line (which the link
// reports with its own error), is no answer to tell about.
std::vector<ProbeAnswer> ProbeAnswers(const std::vector<std::int32_t>& outcomes);

// What came back to these probes, in one line: "only some bytes of an answer
// came back to 2 probes; no byte came back to 1 probe". "" for none.
std::string FailedProbesText(const std::vector<ProbeAnswer>& answers);

// When no probe got a good answer: one line that says what came back, and
// one that says what to check.
std::vector<std::string> SilenceHints(const std::vector<ProbeAnswer>& answers);

}  // namespace tidewren::cli
