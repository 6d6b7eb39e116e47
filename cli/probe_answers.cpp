#include "cli/probe_answers.h"

#include <algorithm>

#include "tidewren/sapi.h"

namespace tidewren::cli {

namespace {

std::string Probes(long count) { return std::to_string(count) + (count == 1 ? " probe" : " probes"); }

}  // namespace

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

std::vector<std::string> SilenceHints(const std::vector<ProbeAnswer>& answers) {
  if (answers.empty()) return {};
  const auto count = [&answers](ProbeAnswer kind) { return std::count(answers.begin(), answers.end(), kind); };
  const long none = count(ProbeAnswer::kNoByte);
  const long some = count(ProbeAnswer::kIncomplete);
  const long garbled = count(ProbeAnswer::kGarbled);
  const long all = static_cast<long>(answers.size());
  if (none == all) {
    return {"no byte came back to any of the " + Probes(all),
            "check that the cable is plugged in and on this port, and that the dive computer sits in it and is awake"};
  }
  std::string what;
  const auto add = [&what](long n, const std::string& text) {
    if (n > 0) what += (what.empty() ? "" : "; ") + text + " to " + Probes(n);
  };
  add(some, "only some bytes of an answer came back");
  add(garbled, "a whole answer with a wrong checksum came back");
  add(none, "no byte came back");
  return {what, some >= garbled ? "the answers break off: check the contacts of the cable and the dive computer"
                                : "something answers, but not as the interface does: a dive computer goes on sending "
                                  "a dive it was asked for after an interrupted download (up to half a minute), so try "
                                  "again once that is over; or is another device on this port?"};
}

}  // namespace tidewren::cli
