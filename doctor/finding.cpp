/*
 * Gives verdicts their printed names and counts the findings that are problems; notes do not
 * count.
 */
#include "doctor/finding.h"

#include <algorithm>

namespace tidewren::doctor {

const char* VerdictName(Verdict verdict) {
  switch (verdict) {
    case Verdict::kOk: return "ok";
    case Verdict::kNote: return "note";
    case Verdict::kProblem: return "problem";
  }
  // Reached by a value outside the enumerators, which then reads as the worst verdict.
  return "problem";
}

std::size_t CountProblems(const std::vector<Finding>& findings) {
  return static_cast<std::size_t>(std::count_if(findings.begin(), findings.end(), [](const Finding& finding) {
    return finding.verdict == Verdict::kProblem;
  }));
}

}  // namespace tidewren::doctor
