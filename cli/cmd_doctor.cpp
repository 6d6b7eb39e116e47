// doctor: what stands between this user and a working cable, one finding a
// line with its verdict and, below a finding, the command that fixes it.
// Nothing is opened or sent; the exit status is 1 when something stands in
// the way. In JSON: "findings" (subject, check, verdict, text, fix) and
// "problems", their count.
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/json_writer.h"
#include "cli/result_output.h"
#include "common/printable_text.h"
#include "doctor/doctor.h"

namespace tidewren::cli {

namespace {

using doctor::Finding;

// The verdicts line up in a column as wide as the longest, "problem".
constexpr std::size_t kVerdictColumn = 9;

std::string FindingsText(const std::vector<Finding>& findings) {
  std::string text;
  for (const Finding& finding : findings) {
    const std::string verdict = doctor::VerdictName(finding.verdict);
    // Device names and file contents are in the texts: escaped, so that none can steer the terminal.
    text += verdict + std::string(kVerdictColumn - verdict.size(), ' ') + common::PrintableText(finding.text) + "\n";
    if (!finding.fix.empty()) {
      text += std::string(kVerdictColumn, ' ') + "fix: " + common::PrintableText(finding.fix) + "\n";
    }
  }
  return text;
}

Json FindingsJson(const std::vector<Finding>& findings) {
  Json list = Json::array();
  for (const Finding& finding : findings) {
    Json json;
    json["subject"] = finding.subject;
    json["check"] = finding.check;
    json["verdict"] = doctor::VerdictName(finding.verdict);
    json["text"] = finding.text;
    json["fix"] = finding.fix;
    list.push_back(std::move(json));
  }
  Json json;
  json["findings"] = std::move(list);
  json["problems"] = doctor::CountProblems(findings);
  return json;
}

}  // namespace

Failure RunDoctor(const Invocation& in, Console&) {
  const std::vector<Finding> findings = doctor::ExamineThisMachine();
  if (Failure f = WriteResult("", in.json ? JsonText(FindingsJson(findings)) : FindingsText(findings)); f.failed()) {
    return f;
  }
  const std::size_t problems = doctor::CountProblems(findings);
  if (problems == 0) return {};
  return {ExitCode::kFailed,
          std::to_string(problems) + (problems == 1 ? " problem stands" : " problems stand") +
              " between this user and a working cable",
          {}};
}

}  // namespace tidewren::cli
