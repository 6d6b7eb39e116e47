// doctor: what stands between this user and a working cable, one finding a
// line with its verdict and, below a finding, the command that fixes it.
// Nothing is opened or sent unless --port names a port: then the link to the
// dive computer on it is measured too (cli/link_check.h), without writing to
// it, and the report ends with a line that says whether the link is sound.
// The exit status is 1 when something stands in the way. In JSON: "findings"
// (subject, check, verdict, text, fix), "problems", their count, and with
// --port "link", the figures measured.
#include <cmath>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/json_writer.h"
#include "cli/link_check.h"
#include "cli/link_diagnosis.h"
#include "cli/link_session.h"
#include "cli/result_output.h"
#include "cli/stop_signals.h"
#include "cli/values.h"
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

const char* DumpsName(DumpComparison dumps) {
  switch (dumps) {
    case DumpComparison::kAgree: return "agree";
    case DumpComparison::kDiffer: return "differ";
    case DumpComparison::kReadFailed: return "failed";
    case DumpComparison::kNotRead: break;
  }
  return "not read";
}

// The figures behind the link's findings.
Json LinkJson(const LinkMeasurement& m, const LinkDiagnosis& diagnosis) {
  const ProbeTally tally = CountProbes(m.probes);
  Json json;
  json["port"] = m.port;
  json["delay"] = m.delay;
  json["sound"] = diagnosis.sound;
  json["verdict"] = diagnosis.closing;
  json["probes"] = {{"sent", tally.sent},
                    {"answered", tally.answered},
                    {"no_byte", tally.noByte},
                    {"incomplete", tally.incomplete},
                    {"bad_checksum", tally.badChecksum},
                    {"line_failed", tally.lineFailed}};
  // In whole microseconds.
  const auto us = [](double ms) { return std::llround(ms * 1000); };
  json["exchange_us"] = nullptr;
  if (!m.exchangeMs.empty()) {
    const Spread took = SpreadOf(m.exchangeMs);
    json["exchange_us"] = {{"timed", m.exchangeMs.size()},
                           {"min", us(took.min)},
                           {"median", us(took.median)},
                           {"max", us(took.max)},
                           {"least", us(LeastProbeExchangeMs(m.delay))}};
  }
  json["model_code"] = m.modelCode < 0 ? Json(nullptr) : Json(m.modelCode);
  json["model"] = m.modelCode < 0 ? Json(nullptr) : Json(ModelName(static_cast<std::uint8_t>(m.modelCode)));
  json["dumps"] = DumpsName(m.dumps);
  Json differing = Json::array();
  for (const std::uint16_t address : m.differing) differing.push_back(HexAddress(address));
  json["differing"] = std::move(differing);
  return json;
}

// Every finding, the machine's and the link's, and the link's figures.
std::string LinkReportJson(const std::vector<Finding>& findings, const LinkMeasurement& m,
                           const LinkDiagnosis& diagnosis) {
  Json json = FindingsJson(findings);
  json["link"] = LinkJson(m, diagnosis);
  return JsonText(json);
}

// The link's findings (the machine's were shown before), then the last line.
std::string LinkReportText(const LinkDiagnosis& diagnosis) {
  return FindingsText(diagnosis.findings) + common::PrintableText(diagnosis.closing) + "\n";
}

Failure ProblemsFailure(const std::vector<Finding>& findings) {
  const std::size_t problems = doctor::CountProblems(findings);
  if (problems == 0) return {};
  return {ExitCode::kFailed,
          std::to_string(problems) + (problems == 1 ? " problem stands" : " problems stand") +
              " between this user and a working cable",
          {}};
}

// The link on `in.port`, after the machine's findings: in text, those are
// shown first, while the link is measured.
Failure CheckLink(const Invocation& in, Console& console, std::vector<Finding> findings) {
  if (!in.json) {
    if (Failure f = WriteResult("", FindingsText(findings)); f.failed()) return f;
  }
  LinkMeasurement measured;
  {
    LinkSession link(console);  // the port is closed before the report
    measured = MeasureLink(link, console, in.port, in.delay);
  }
  if (CaughtStopSignal() != 0) return {ExitCode::kFailed, "stopped", {}};
  const LinkDiagnosis diagnosis = DiagnoseLink(measured);
  findings.insert(findings.end(), diagnosis.findings.begin(), diagnosis.findings.end());
  if (Failure f = WriteResult("", in.json ? LinkReportJson(findings, measured, diagnosis) : LinkReportText(diagnosis));
      f.failed()) {
    return f;
  }
  return ProblemsFailure(findings);
}

}  // namespace

Failure RunDoctor(const Invocation& in, Console& console) {
  std::vector<Finding> findings = doctor::ExamineThisMachine();
  if (!in.port.empty()) return CheckLink(in, console, std::move(findings));
  if (Failure f = WriteResult("", in.json ? JsonText(FindingsJson(findings)) : FindingsText(findings)); f.failed()) {
    return f;
  }
  return ProblemsFailure(findings);
}

}  // namespace tidewren::cli
