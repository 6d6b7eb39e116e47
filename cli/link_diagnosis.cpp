/*
 * Turns the measurements of one link into findings with verdicts and a closing line. DiagnoseLink
 * calls a judging function for each step the measurement reached; each gives the finding to show
 * and, for a problem, its cause in short. The closing line takes the cause and fix of the first
 * problem in a fixed order of severity. The counting and timing helpers work on their arguments
 * alone, and no state is kept between calls.
 */
#include "cli/link_diagnosis.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "cli/probe_answers.h"
#include "cli/values.h"
#include "procedures/model_code.h"
#include "tidewren/sapi.h"

namespace tidewren::cli {

namespace {

using doctor::Finding;
using doctor::Verdict;

// The probe is a read command of four bytes with its checksum; its answer
// echoes the four, then the byte read and a checksum.
constexpr std::int64_t kProbeBytes = 5;
constexpr std::int64_t kProbeAnswerBytes = 4 + protocol::kProbeCount + 1;
constexpr double kNsPerMs = 1e6;
// LeastProbeExchangeMs adds no time for the answer, which is right only while the whole answer
// fits into the pause. The smallest delay is the tightest case, so it is the one checked.
static_assert(kProbeAnswerBytes * protocol::kByteTimeNs < protocol::PacketPauseMs(protocol::kDelayMin) * 1'000'000,
              "a probe's answer can arrive whole within the shortest pause after the probe");

// A finding, and what it comes to in the line the check ends with.
struct Judged {
  Finding finding;
  std::string cause;  // for a problem: what is wrong, in a few words
};

std::string Ms(double ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", ms);
  return text;
}

std::string Joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : "; ") + part;
  return text;
}

// "raise the delay (--delay, now 6, at most 12)" and what that does, or that it is at its highest.
std::string RaiseTheDelay(int delay, const std::string& what = "") {
  // At the highest delay `what` is dropped, since no further step is left for it to describe.
  if (delay >= protocol::kDelayMax) return "the delay is at its highest already";
  return "raise the delay (--delay, now " + std::to_string(delay) + ", at most " + std::to_string(protocol::kDelayMax) +
         ")" + what;
}

const char* const kNoiseAdvice =
    "a garbled answer is noise on the line or a poor contact: clean and dry the contacts of the cable and the dive "
    "computer, and seat the dive computer firmly in the cable";

// What to do about the probes that failed when others were answered.
std::string FailedProbesAdvice(const ProbeTally& tally, int delay) {
  // Mixed failures get one piece of advice: a bad checksum outranks an incomplete answer, which
  // outranks silence. One bad checksum among three incomplete answers therefore gives the noise
  // advice.
  if (tally.badChecksum > 0) return kNoiseAdvice;
  if (tally.incomplete > 0) {
    return "an answer that breaks off is a poor contact or an answer later than the link waits for: check the "
           "contacts of the cable and the dive computer, then " +
           RaiseTheDelay(delay);
  }
  return "a probe without any answer is a contact that comes and goes, or a dive computer that was not awake yet: "
         "seat it firmly in the cable, wake it and run doctor again";
}

Judged PortJudged(const LinkMeasurement& m) {
  return {{m.port, "open", Verdict::kProblem, m.portFailure.message, Joined(m.portFailure.hints)},
          m.portFailure.message};
}

Judged ProbesJudged(const LinkMeasurement& m) {
  const ProbeTally tally = CountProbes(m.probes);
  const std::vector<ProbeAnswer> failed = ProbeAnswers(m.probes);
  Judged j{{m.port, "probes", Verdict::kOk,
            std::to_string(tally.answered) + " of " + std::to_string(tally.sent) + " probes answered on " + m.port +
                " at delay " + std::to_string(m.delay),
            ""},
           ""};
  // No probe answered: the first hint becomes the cause and the last one the fix, so SilenceHints
  // must return at least one here. A single hint would serve as both.
  if (tally.answered == 0 && !failed.empty()) {
    const std::vector<std::string> silence = SilenceHints(failed);
    j.cause = silence.front();
    j.finding.fix = silence.back();
  } else if (!failed.empty()) {
    j.cause = FailedProbesText(failed);
    j.finding.fix = FailedProbesAdvice(tally, m.delay);
  }
  // A failed line is added to the cause found above but replaces its fix, because advice about
  // contacts or the delay does not help once the line itself is gone.
  if (tally.lineFailed > 0) {
    const std::string& why = m.lineFailure.message;
    j.cause += (j.cause.empty() ? "" : "; ") + std::string("the line failed") + (why.empty() ? "" : ": " + why);
    j.finding.fix = m.lineFailure.hints.empty()
                        ? "the adapter went away or was reset: plug it in again and run doctor again"
                        : Joined(m.lineFailure.hints);
  }
  // One unanswered probe is enough for a problem, so 9 of 10 is not ok. Probes lost to a failed
  // line count as sent but not answered, so their cause gets into the text here too.
  if (tally.answered < tally.sent) {
    j.finding.verdict = Verdict::kProblem;
    j.finding.text += "; " + j.cause;
  }
  return j;
}

// What was timed, and how far over the least exchange it came.
std::string ExchangeTimesText(const LinkMeasurement& m, const Spread& took, double least) {
  return "probe exchanges took " + Ms(took.min) + " / " + Ms(took.median) + " / " + Ms(took.max) +
         " ms (min / median / max of " + std::to_string(m.exchangeMs.size()) + "), " + Ms(took.min - least) + " / " +
         Ms(took.median - least) + " / " + Ms(took.max - least) + " ms over the least one takes at delay " +
         std::to_string(m.delay) + " (" + Ms(least) + " ms: the probe's " + std::to_string(kProbeBytes) + " bytes at " +
         std::to_string(protocol::kBaudRate) + " baud and the " + std::to_string(protocol::PacketPauseMs(m.delay)) +
         " ms pause after them)";
}

std::string LateAnswersAdvice(int delay) {
  using namespace protocol;
  return "an answer that starts late and one that comes in parts look alike here; both still arrive within the "
         "link's waits (" +
         std::to_string(kFirstByteTimeoutMs) + " ms for the first byte, then " + std::to_string(kReplyTimeoutBaseMs) +
         " ms + " + std::to_string(kReplyTimeoutPerByteMs) +
         " ms a byte): check what stands between the port and the cable (a serial server, a USB adapter's latency "
         "setting), and " +
         RaiseTheDelay(delay, ": each step gives an answer " + std::to_string(kPacketPausePerDelayMs) + " ms more");
}

Judged ReplyTimeJudged(const LinkMeasurement& m) {
  const double least = LeastProbeExchangeMs(m.delay);
  const Spread took = SpreadOf(m.exchangeMs);
  const std::string text = ExchangeTimesText(m, took, least);
  // The median decides, so a single slow exchange does not: 30, 31 and 90 ms give 31, and the 90
  // shows only as the maximum. A median exactly kLateAnswerMs over the least is still ok.
  if (took.median - least <= kLateAnswerMs) return {{m.port, "reply-time", Verdict::kOk, text, ""}, ""};
  return {{m.port, "reply-time", Verdict::kProblem, text, LateAnswersAdvice(m.delay)},
          "answers end " + Ms(took.median - least) + " ms later than they could (the median of " +
              std::to_string(m.exchangeMs.size()) + " probes)"};
}

Judged ModelJudged(const LinkMeasurement& m) {
  // This must come before the cast below: -1 would turn into 0xFF and be shown as a model code.
  if (m.modelCode < 0) {
    return {{m.port, "model", Verdict::kNote, "no answer echoed the probe, so the model code is not known", ""}, ""};
  }
  const auto code = static_cast<std::uint8_t>(m.modelCode);
  // An unknown model is a note and not a problem, so it does not make the link unsound.
  const bool named = code == protocol::kModelVyper || code == protocol::kModelGekko;
  return {{m.port, "model", named ? Verdict::kOk : Verdict::kNote,
           "model code " + procedures::CodeText(code) + (named ? "" : " (unknown)"), ""},
          ""};
}

Judged DumpsJudged(const LinkMeasurement& m) {
  constexpr const char* kWhat = "two reads of the plain dump (0x1E to 0x4B and 0x53 to 0x70)";
  if (m.dumps == DumpComparison::kAgree) {
    return {{m.port, "dumps", Verdict::kOk, std::string(kWhat) + " agree", ""}, ""};
  }
  // The caller must keep kNotRead out: it would run on to the text for differing dumps, with no
  // addresses to name.
  if (m.dumps == DumpComparison::kReadFailed) {
    // A checksum error points to noise, so that advice takes the place of the transfer's own
    // hints.
    const std::string fix = m.dumpError == SAPI_ERROR_CHECKSUM ? kNoiseAdvice : Joined(m.dumpFailure.hints);
    return {{m.port, "dumps", Verdict::kProblem, m.dumpFailure.message, fix}, m.dumpFailure.message};
  }
  std::string where;
  for (const std::uint16_t address : m.differing) where += (where.empty() ? "" : ", ") + HexAddress(address);
  const std::string text = std::string(kWhat) + " differ at " + where;
  return {{m.port, "dumps", Verdict::kProblem, text,
           "the line changed bytes that the checksum did not catch, or the dive computer changed its memory "
           "between the reads: run doctor again, and check the contacts of the cable and the dive computer if "
           "they differ again"},
          text};
}

}  // namespace

ProbeTally CountProbes(const std::vector<std::int32_t>& outcomes) {
  ProbeTally tally;
  for (const std::int32_t outcome : outcomes) {
    ++tally.sent;
    switch (outcome) {
      case SAPI_PROBE_ANSWERED: ++tally.answered; break;
      case SAPI_PROBE_NO_BYTE: ++tally.noByte; break;
      case SAPI_PROBE_INCOMPLETE: ++tally.incomplete; break;
      case SAPI_PROBE_BAD_CHECKSUM: ++tally.badChecksum; break;
      // An outcome not listed above counts as a failed line, so the five counts add up to `sent`.
      default: ++tally.lineFailed; break;
    }
  }
  return tally;
}

double LeastProbeExchangeMs(int delay) {
  // The answer's bytes are left out because they arrive during the pause, as the static_assert
  // above ensures.
  return static_cast<double>(kProbeBytes * protocol::kByteTimeNs) / kNsPerMs +
         static_cast<double>(protocol::PacketPauseMs(delay));
}

Spread SpreadOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  // Needs at least one value: with none, n / 2 - 1 wraps around and front() has nothing to return.
  // The values 4, 1, 3, 2 give 1, 2.5 and 4.
  const std::size_t n = values.size();
  const double median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  return {values.front(), median, values.back()};
}

std::vector<std::uint16_t> DifferingAddresses(const std::map<std::uint16_t, std::uint8_t>& first,
                                              const std::map<std::uint16_t, std::uint8_t>& second) {
  std::vector<std::uint16_t> differing;
  // This pass finds changed bytes and addresses missing from `second`; the next adds only those
  // missing from `first`, so no address comes twice. {1: 5, 2: 6} against {2: 7, 3: 8} gives 1, 2,
  // 3.
  for (const auto& [address, byte] : first) {
    const auto other = second.find(address);
    if (other == second.end() || other->second != byte) differing.push_back(address);
  }
  for (const auto& [address, byte] : second) {
    if (first.count(address) == 0) differing.push_back(address);
  }
  // The second pass appends after the first, so an address that only `second` has may be out of
  // order until now.
  std::sort(differing.begin(), differing.end());
  return differing;
}

LinkDiagnosis DiagnoseLink(const LinkMeasurement& m) {
  // In the order they are shown; the line at the end names the worst problem.
  std::vector<Judged> judged;
  // Without a probe there is nothing to say about the link itself, so the port's failure stands
  // alone.
  if (m.probes.empty()) {
    judged.push_back(PortJudged(m));
  } else {
    judged.push_back(ProbesJudged(m));
    // The open's own probes are not timed, so there can be answers but no times; SpreadOf must not
    // be given an empty list.
    if (!m.exchangeMs.empty()) judged.push_back(ReplyTimeJudged(m));
    if (CountProbes(m.probes).answered > 0) judged.push_back(ModelJudged(m));
    if (m.dumps != DumpComparison::kNotRead) judged.push_back(DumpsJudged(m));
  }
  LinkDiagnosis diagnosis;
  for (const Judged& j : judged) diagnosis.findings.push_back(j.finding);
  // Severity differs from the order shown: with late replies and differing dumps, the closing line
  // names the dumps. The names must match the findings' `check` texts, and a new check that can be
  // a problem must be added here, or its problem would leave the link reported as sound.
  constexpr std::array<const char*, 4> kWorstFirst{"open", "probes", "dumps", "reply-time"};
  for (const char* check : kWorstFirst) {
    const auto worst = std::find_if(judged.begin(), judged.end(), [check](const Judged& j) {
      return j.finding.check == check && j.finding.verdict == Verdict::kProblem;
    });
    if (worst == judged.end()) continue;
    diagnosis.closing =
        "the link is not sound: " + worst->cause + (worst->finding.fix.empty() ? "" : "; " + worst->finding.fix);
    return diagnosis;
  }
  // Reached when no check in the list is a problem; notes do not count against the link.
  diagnosis.sound = true;
  diagnosis.closing = "the link is sound";
  return diagnosis;
}

}  // namespace tidewren::cli
