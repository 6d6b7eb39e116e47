// From what `doctor --port` measured on the link to its findings and the
// line it ends with: which checks are problems, which problem the last line
// names when there are several, and the figures the findings rest on.
#include "cli/link_diagnosis.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tidewren/sapi.h"

namespace tidewren::cli {
namespace {

using doctor::Verdict;

// Checks how DiagnoseLink turns a LinkMeasurement into findings, a sound flag and a closing line,
// with measurements filled in by hand so that no port is opened. Each Case takes the sound
// measurement, spoils it through its change function and states the verdicts and the start of the
// closing line to expect. The LinkFigures tests then check the helpers for the least exchange
// time, the spread, the probe tally and the differing addresses, along with the wording of the
// findings.
constexpr std::int32_t kAnswered = SAPI_PROBE_ANSWERED;
constexpr std::int32_t kNoByte = SAPI_PROBE_NO_BYTE;
constexpr std::int32_t kIncomplete = SAPI_PROBE_INCOMPLETE;
constexpr std::int32_t kGarbled = SAPI_PROBE_BAD_CHECKSUM;
constexpr std::int32_t kLineFailed = SAPI_PROBE_LINE_FAILED;

// The least probe exchange at delay 6: 5 bytes of 11 bits at 2400 baud, and 6 x 5 + 30 ms.
constexpr double kLeast = 5 * 11 * 1000.0 / 2400 + 60;

// A sound link at delay 6: ten answered probes, nine timed just over the
// least exchange, a Gekko, two reads that agree.
LinkMeasurement Sound() {
  // Fields not set here keep their defaults, so the failures and the list of differing addresses
  // stay as a new LinkMeasurement has them.
  LinkMeasurement m;
  m.port = "/dev/ttyUSB0";
  m.delay = 6;
  m.probes.assign(kLinkProbes, kAnswered);
  // One timing fewer than there are answered probes. The cases keep to this when they spoil
  // probes: one bad probe of ten leaves 8 timings, two leave 7.
  m.exchangeMs.assign(kLinkProbes - 1, kLeast + 1);
  m.modelCode = 0x0D;
  m.dumps = DumpComparison::kAgree;
  return m;
}

using Change = void (*)(LinkMeasurement&);

struct Case {
  // Also becomes the test's name in the suite, so it must be unique and made of letters and
  // digits.
  const char* name;
  // A plain function pointer, which a lambda converts to as long as it captures nothing.
  Change change;
  // Compared as a whole: a check left out of this map must not be reported at all.
  std::map<std::string, Verdict> verdicts;  // by check, every link finding
  std::string closing;                      // the last line begins so

  // GoogleTest finds this hook by the argument's type and prints the name in place of the object's
  // raw bytes.
  friend void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }
};

class Diagnosis : public ::testing::TestWithParam<Case> {};

TEST_P(Diagnosis, JudgesEachCheckAndEndsWithTheWorstProblem) {
  const Case& c = GetParam();
  // A fresh copy for each case, so no change reaches the next one.
  LinkMeasurement m = Sound();
  c.change(m);
  const LinkDiagnosis d = DiagnoseLink(m);
  std::map<std::string, Verdict> verdicts;
  for (const doctor::Finding& f : d.findings) {
    EXPECT_EQ(f.subject, m.port) << f.check;
    // A map would silently drop a second finding of the same check; the flag from emplace brings
    // it to light.
    EXPECT_TRUE(verdicts.emplace(f.check, f.verdict).second) << "two findings of " << f.check;
  }
  EXPECT_EQ(verdicts, c.verdicts);
  // Compares the beginning alone, so a case can leave out advice that follows. A closing line
  // shorter than expected fails too, as substr cuts at the end of the text.
  EXPECT_EQ(d.closing.substr(0, c.closing.size()), c.closing) << d.closing;
  bool problem = false;
  // The expected flag is worked out from the table: one problem makes the link unsound, while a
  // note does not.
  for (const auto& [check, verdict] : c.verdicts) problem = problem || verdict == Verdict::kProblem;
  EXPECT_EQ(d.sound, !problem);
}

const std::map<std::string, Verdict> kAllOk{
    {"probes", Verdict::kOk}, {"reply-time", Verdict::kOk}, {"model", Verdict::kOk}, {"dumps", Verdict::kOk}};

// Takes kAllOk as a base and replaces or adds entries; it cannot remove one. Cases in which a
// check yields no finding, such as Silence, therefore write out their whole map.
std::map<std::string, Verdict> AllOkBut(std::map<std::string, Verdict> changed) {
  std::map<std::string, Verdict> verdicts = kAllOk;
  for (const auto& [check, verdict] : changed) verdicts[check] = verdict;
  return verdicts;
}

// A std::string, since two string literals cannot be joined with + in the rows below.
const std::string kNotSound = "the link is not sound: ";

// The reply-time rows close in on the limit from both sides: a median of kLateAnswerMs - 0.1 over
// the least passes, and 1 ms above the limit is a problem. In OneSlowExchange eight timings are 1
// ms over and one is 900, so the median stays at 1, where a mean would be near 101.
INSTANTIATE_TEST_SUITE_P(
    Table, Diagnosis,
    ::testing::Values(
        Case{"Sound", [](LinkMeasurement&) {}, kAllOk, "the link is sound"},
        Case{"AVyper", [](LinkMeasurement& m) { m.modelCode = 0x0A; }, kAllOk, "the link is sound"},
        // An unknown code is worth knowing; the link is sound all the same.
        Case{"AnUnknownModelCode", [](LinkMeasurement& m) { m.modelCode = 0x42; },
             AllOkBut({{"model", Verdict::kNote}}), "the link is sound"},
        Case{"NoAnswerEchoedTheProbe", [](LinkMeasurement& m) { m.modelCode = -1; },
             AllOkBut({{"model", Verdict::kNote}}), "the link is sound"},
        // One slow exchange among quick ones is the machine, not the line: the median decides.
        Case{"OneSlowExchange", [](LinkMeasurement& m) { m.exchangeMs.back() = kLeast + 900; }, kAllOk,
             "the link is sound"},
        Case{"JustInTime", [](LinkMeasurement& m) { m.exchangeMs.assign(9, kLeast + kLateAnswerMs - 0.1); }, kAllOk,
             "the link is sound"},
        Case{"LateAnswers",
             [](LinkMeasurement& m) { m.exchangeMs.assign(9, kLeast + kLateAnswerMs + 1); },
             AllOkBut({{"reply-time", Verdict::kProblem}}),
             kNotSound + "answers end 101.0 ms later than they could (the median of 9 probes); an answer that "
                         "starts late and one that comes in parts look alike here"},
        Case{"Silence",
             [](LinkMeasurement& m) {
               // Four probes instead of ten, and the closing line must give the number really
               // sent.
               m.probes.assign(4, kNoByte);
               m.exchangeMs.clear();
               // With no answered probe a missing model code yields no finding, whereas
               // NoAnswerEchoedTheProbe, with ten answers, gets a note for the same -1.
               m.modelCode = -1;
               m.dumps = DumpComparison::kNotRead;
             },
             {{"probes", Verdict::kProblem}},
             kNotSound + "no byte came back to any of the 4 probes; check that the cable is plugged in"},
        Case{"GarbledAnswers",
             [](LinkMeasurement& m) {
               // Two kinds of fault at once. The closing line counts each kind, the incomplete
               // answer first although its probe came later, and the advice is the one for garbled
               // answers.
               m.probes[2] = kGarbled;
               m.probes[5] = kIncomplete;
               m.exchangeMs.resize(7);
             },
             AllOkBut({{"probes", Verdict::kProblem}}),
             kNotSound + "only some bytes of an answer came back to 1 probe; a whole answer with a wrong checksum "
                         "came back to 1 probe; a garbled answer is noise on the line"},
        Case{"AnswersThatBreakOff",
             [](LinkMeasurement& m) {
               // Without a garbled answer beside it, an incomplete one leads to advice on contacts
               // and on raising the delay.
               m.probes[2] = kIncomplete;
               m.exchangeMs.resize(8);
             },
             AllOkBut({{"probes", Verdict::kProblem}}),
             kNotSound + "only some bytes of an answer came back to 1 probe; an answer that breaks off is a poor "
                         "contact or an answer later than the link waits for: check the contacts of the cable and "
                         "the dive computer, then raise the delay (--delay, now 6, at most 12)"},
        Case{"AtTheHighestDelay",
             [](LinkMeasurement& m) {
               m.delay = 12;
               m.probes[2] = kIncomplete;
               // The least exchange grows with the delay: 22.9 ms on the wire and 12 x 5 + 30 = 90
               // ms of pause make 112.9. The timings made for delay 6 would lie below that.
               m.exchangeMs.assign(8, 5 * 11 * 1000.0 / 2400 + 90);
             },
             AllOkBut({{"probes", Verdict::kProblem}}),
             kNotSound + "only some bytes of an answer came back to 1 probe; an answer that breaks off is a poor "
                         "contact or an answer later than the link waits for: check the contacts of the cable and "
                         "the dive computer, then the delay is at its highest already"},
        Case{"AProbeWithoutAnswer",
             [](LinkMeasurement& m) {
               // One silent probe among nine answered ones points to a loose contact, not to the
               // unplugged cable that Silence suggests.
               m.probes[0] = kNoByte;
               m.exchangeMs.resize(8);
             },
             AllOkBut({{"probes", Verdict::kProblem}}),
             kNotSound + "no byte came back to 1 probe; a probe without any answer is a contact that comes and goes"},
        Case{"TheLineFailed",
             [](LinkMeasurement& m) {
               // Cut to four first, so that back() is the fourth probe, the one the failure text
               // names.
               m.probes.resize(4);
               m.probes.back() = kLineFailed;
               m.lineFailure = {ExitCode::kTransfer, "probe 4: Error on Write: Input/output error",
                                {"the adapter was unplugged"}};
               // Three probes answered before the failure, which leaves two timings. Those and the
               // model code are still judged, while the unread dumps yield no finding.
               m.exchangeMs.resize(2);
               m.dumps = DumpComparison::kNotRead;
             },
             {{"probes", Verdict::kProblem}, {"reply-time", Verdict::kOk}, {"model", Verdict::kOk}},
             kNotSound + "the line failed: probe 4: Error on Write: Input/output error; the adapter was unplugged"},
        Case{"ThePortWasRefused",
             [](LinkMeasurement& m) {
               // Starts from an empty measurement, as nothing can be measured on a port that did
               // not open; "open" is then the sole finding. The port has to be set again because
               // each finding's subject is compared with it.
               m = LinkMeasurement{};
               m.port = "/dev/ttyUSB0";
               m.portFailure = {ExitCode::kPort, "Can't Open Com Port: /dev/ttyUSB0: Device or resource busy",
                                {"held by minicom (pid 12)", "close it"}};
             },
             {{"open", Verdict::kProblem}},
             kNotSound + "Can't Open Com Port: /dev/ttyUSB0: Device or resource busy; held by minicom (pid 12); "
                         "close it"},
        Case{"TheDumpsDiffer",
             [](LinkMeasurement& m) {
               m.dumps = DumpComparison::kDiffer;
               // Shown in the closing line as two-digit hex, separated by commas.
               m.differing = {0x40, 0x5C};
             },
             AllOkBut({{"dumps", Verdict::kProblem}}),
             kNotSound + "two reads of the plain dump (0x1E to 0x4B and 0x53 to 0x70) differ at 0x40, 0x5C; the "
                         "line changed bytes"},
        Case{"AGarbledRead",
             [](LinkMeasurement& m) {
               m.dumps = DumpComparison::kReadFailed;
               // The error code picks the advice: a checksum error adds the remark on noise,
               // though the failure itself carries no hints.
               m.dumpError = SAPI_ERROR_CHECKSUM;
               m.dumpFailure = {ExitCode::kTransfer, "reading the plain dump the second time: Checksum Error", {}};
             },
             AllOkBut({{"dumps", Verdict::kProblem}}),
             kNotSound + "reading the plain dump the second time: Checksum Error; a garbled answer is noise"},
        Case{"AReadWithoutAnswer",
             [](LinkMeasurement& m) {
               m.dumps = DumpComparison::kReadFailed;
               m.dumpError = SAPI_ERROR_DEVICE_TIMED_OUT;
               // Here the failure brings its own hint, and the closing line goes on with it after
               // the message.
               m.dumpFailure = {ExitCode::kTransfer, "reading the plain dump the first time: Device Timed Out",
                                {"the dive computer stopped answering; check that it still sits in the cable"}};
             },
             AllOkBut({{"dumps", Verdict::kProblem}}),
             kNotSound + "reading the plain dump the first time: Device Timed Out; the dive computer stopped "
                         "answering"},
        // Several problems: the probes before the dumps, the dumps before the time.
        Case{"ProbesBeforeDumpsBeforeTime",
             [](LinkMeasurement& m) {
               // Eight timings, as the probe garbled below leaves nine answers. All of them are
               // far over the limit, so the late time is a problem too, yet the closing line must
               // start with the probes.
               m.exchangeMs.assign(8, kLeast + 500);
               m.dumps = DumpComparison::kDiffer;
               m.differing = {0x30};
               m.probes[9] = kGarbled;
             },
             AllOkBut({{"probes", Verdict::kProblem}, {"reply-time", Verdict::kProblem}, {"dumps", Verdict::kProblem}}),
             kNotSound + "a whole answer with a wrong checksum came back to 1 probe"},
        Case{"DumpsBeforeTime",
             [](LinkMeasurement& m) {
               // Nine timings this time, since all ten probes answered.
               m.exchangeMs.assign(9, kLeast + 500);
               m.dumps = DumpComparison::kDiffer;
               m.differing = {0x30};
             },
             AllOkBut({{"reply-time", Verdict::kProblem}, {"dumps", Verdict::kProblem}}),
             kNotSound + "two reads of the plain dump"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(LinkFigures, TheLeastProbeExchangeIsTheProbesWireTimeAndThePauseAfterIt) {
  // 5 bytes x 11 bits / 2400 baud = 22.917 ms, plus a pause of 5 ms per delay step and 30 ms: 60
  // at delay 6, 35 at delay 1, 90 at delay 12.
  EXPECT_NEAR(LeastProbeExchangeMs(6), 82.917, 0.001);
  EXPECT_NEAR(LeastProbeExchangeMs(1), 57.917, 0.001);
  EXPECT_NEAR(LeastProbeExchangeMs(12), 112.917, 0.001);
}

TEST(LinkFigures, TheFindingSaysWhatWasTimedAndHowMuchOverTheLeast) {
  LinkMeasurement m = Sound();
  // Out of order and even in number. Sorted, the excesses are 1, 2, 3 and 10, so the median is (2
  // + 3) / 2 = 2.5 and the middle time 82.9 + 2.5 = 85.4 ms.
  m.exchangeMs = {kLeast + 3, kLeast + 1, kLeast + 2, kLeast + 10};
  const LinkDiagnosis d = DiagnoseLink(m);
  // The findings are read by position: probes, reply-time, model. Checking the name first stops
  // the test with a clear message if that order changes.
  ASSERT_EQ(d.findings.at(1).check, "reply-time");
  EXPECT_EQ(d.findings.at(1).text,
            "probe exchanges took 83.9 / 85.4 / 92.9 ms (min / median / max of 4), 1.0 / 2.5 / 10.0 ms over the "
            "least one takes at delay 6 (82.9 ms: the probe's 5 bytes at 2400 baud and the 60 ms pause after them)");
  EXPECT_EQ(d.findings.at(0).text, "10 of 10 probes answered on /dev/ttyUSB0 at delay 6");
  EXPECT_EQ(d.findings.at(2).text, "model code 0x0D (Gekko)");
}

TEST(LinkFigures, SpreadTakesTheMiddleOfAnOddOrEvenCount) {
  const Spread odd = SpreadOf({5, 1, 9});
  EXPECT_EQ(odd.min, 1);
  EXPECT_EQ(odd.median, 5);
  EXPECT_EQ(odd.max, 9);
  // With an even count the median is the mean of the two middle values, (2 + 3) / 2, so the input
  // has to be sorted first.
  EXPECT_EQ(SpreadOf({4, 1, 3, 2}).median, 2.5);
  EXPECT_EQ(SpreadOf({7}).median, 7);
}

TEST(LinkFigures, ProbesAreCountedByOutcome) {
  const ProbeTally t = CountProbes({kAnswered, kNoByte, kAnswered, kIncomplete, kGarbled, kGarbled, kLineFailed});
  // A probe on which the line failed still counts as sent: 2 + 1 + 1 + 2 + 1 = 7.
  EXPECT_EQ(t.sent, 7);
  EXPECT_EQ(t.answered, 2);
  EXPECT_EQ(t.noByte, 1);
  EXPECT_EQ(t.incomplete, 1);
  EXPECT_EQ(t.badChecksum, 2);
  EXPECT_EQ(t.lineFailed, 1);
}

TEST(LinkFigures, ReadsDifferWhereABytesDiffersOrIsMissingFromOne) {
  const std::map<std::uint16_t, std::uint8_t> first{{0x1E, 1}, {0x1F, 2}, {0x20, 3}};
  EXPECT_EQ(DifferingAddresses(first, first), std::vector<std::uint16_t>{});
  EXPECT_EQ(DifferingAddresses(first, {{0x1E, 1}, {0x1F, 7}, {0x20, 3}}), std::vector<std::uint16_t>{0x1F});
  // Missing bytes count from either side: 0x1F is absent from the second read, 0x21 from the
  // first. The value 0 at 0x21 shows that an absent byte is not taken for a zero.
  EXPECT_EQ(DifferingAddresses(first, {{0x1E, 1}, {0x20, 3}, {0x21, 0}}), (std::vector<std::uint16_t>{0x1F, 0x21}));
}

}  // namespace
}  // namespace tidewren::cli
