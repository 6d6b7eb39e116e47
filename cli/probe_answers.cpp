/*
 * Sorts probe outcomes into kinds of failure and words them as hints for an interface that was not
 * found. ProbeAnswers feeds the other two functions, which work from counts alone, so the order of
 * the probes does not matter to them.
 */
#include "cli/probe_answers.h"

#include <algorithm>

#include "tidewren/sapi.h"

namespace tidewren::cli {

namespace {

std::string Probes(long count) { return std::to_string(count) + (count == 1 ? " probe" : " probes"); }

long Count(const std::vector<ProbeAnswer>& answers, ProbeAnswer kind) {
  return static_cast<long>(std::count(answers.begin(), answers.end(), kind));
}

}  // namespace

// Outcomes other than these three are dropped, so the result can be shorter than the input, and
// empty.
std::vector<ProbeAnswer> ProbeAnswers(const std::vector<std::int32_t>& outcomes) {
  std::vector<ProbeAnswer> answers;
  for (const std::int32_t outcome : outcomes) {
    switch (outcome) {
      case SAPI_PROBE_NO_BYTE: answers.push_back(ProbeAnswer::kNoByte); break;
      case SAPI_PROBE_INCOMPLETE: answers.push_back(ProbeAnswer::kIncomplete); break;
      case SAPI_PROBE_BAD_CHECKSUM: answers.push_back(ProbeAnswer::kGarbled); break;
      default: break;
    }
  }
  return answers;
}

// Kinds that did not occur are left out. Two incomplete answers and one silence give "only some
// bytes of an answer came back to 2 probes; no byte came back to 1 probe".
std::string FailedProbesText(const std::vector<ProbeAnswer>& answers) {
  std::string what;
  const auto add = [&what, &answers](ProbeAnswer kind, const std::string& text) {
    const long n = Count(answers, kind);
    if (n > 0) what += (what.empty() ? "" : "; ") + text + " to " + Probes(n);
  };
  add(ProbeAnswer::kIncomplete, "only some bytes of an answer came back");
  add(ProbeAnswer::kGarbled, "a whole answer with a wrong checksum came back");
  add(ProbeAnswer::kNoByte, "no byte came back");
  return what;
}

std::vector<std::string> SilenceHints(const std::vector<ProbeAnswer>& answers) {
  if (answers.empty()) return {};
  const long all = static_cast<long>(answers.size());
  if (Count(answers, ProbeAnswer::kNoByte) == all) {
    return {"no byte came back to any of the " + Probes(all),
            "check that the cable is plugged in and on this port, and that the dive computer sits in it and is awake"};
  }
  // Reached only when something came back at least once. A tie counts as breaking off: one
  // incomplete and one garbled answer give the advice about contacts, one incomplete and two
  // garbled the advice about another sender.
  const bool breakOff = Count(answers, ProbeAnswer::kIncomplete) >= Count(answers, ProbeAnswer::kGarbled);
  return {FailedProbesText(answers),
          breakOff ? "the answers break off: check the contacts of the cable and the dive computer"
                   : "something answers, but not as the interface does: a dive computer goes on sending "
                     "a dive it was asked for after an interrupted download (up to half a minute), so try "
                     "again once that is over; or is another device on this port?"};
}

}  // namespace tidewren::cli
