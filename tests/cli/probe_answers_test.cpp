// From the link's report of each failed probe to the hints tidewren-cli prints.
#include "cli/probe_answers.h"

#include <gtest/gtest.h>

#include "tidewren/sapi.h"

namespace tidewren::cli {
namespace {

// One row of the table. The outcomes go through ProbeAnswers and then SilenceHints, and the hints
// are compared as a whole, so a missing, extra or reordered line fails the row.
struct Reported {
  const char* name;
  std::vector<std::int32_t> outcomes;  // as the link reported them, in order
  std::vector<std::string> hints;      // the two lines, or none

  // GoogleTest finds this by argument-dependent lookup and prints a failing row by its name
  // instead of dumping its bytes.
  friend void PrintTo(const Reported& r, std::ostream* out) { *out << r.name; }
};

class ProbeReports : public ::testing::TestWithParam<Reported> {};

TEST_P(ProbeReports, BecomeTheHints) {
  EXPECT_EQ(SilenceHints(ProbeAnswers(GetParam().outcomes)), GetParam().hints);
}

const std::string kCheckTheCable =
    "check that the cable is plugged in and on this port, and that the dive computer sits in it and is awake";
const std::string kAnswersBreakOff = "the answers break off: check the contacts of the cable and the dive computer";
const std::string kNotTheInterface =
    "something answers, but not as the interface does: a dive computer goes on sending a dive it was asked for "
    "after an interrupted download (up to half a minute), so try again once that is over; or is another device "
    "on this port?";

// The counts come in a fixed order, whatever order the probes had: incomplete, wrong checksum,
// silent. The second line follows from those counts. In EachKindOnce 2 wrong checksums outweigh 1
// incomplete answer and give kNotTheInterface; in AsManyBrokenAsGarbled the tie of 1 to 1 goes to
// kAnswersBreakOff. Silent probes lead to kCheckTheCable only when no bytes came back at all:
// PartsOfAnswers has one and still gets kAnswersBreakOff. An answered probe or an unknown value
// such as 99 counts for nothing, and with nothing counted there are no hints. Each row's name
// becomes part of its test's name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, ProbeReports,
    ::testing::Values(
        Reported{"Silence",
                 {SAPI_PROBE_NO_BYTE, SAPI_PROBE_NO_BYTE, SAPI_PROBE_NO_BYTE, SAPI_PROBE_NO_BYTE},
                 {"no byte came back to any of the 4 probes", kCheckTheCable}},
        Reported{"PartsOfAnswers",
                 {SAPI_PROBE_INCOMPLETE, SAPI_PROBE_INCOMPLETE, SAPI_PROBE_INCOMPLETE, SAPI_PROBE_NO_BYTE},
                 {"only some bytes of an answer came back to 3 probes; no byte came back to 1 probe",
                  kAnswersBreakOff}},
        Reported{"WrongChecksums",
                 {SAPI_PROBE_BAD_CHECKSUM, SAPI_PROBE_BAD_CHECKSUM, SAPI_PROBE_BAD_CHECKSUM,
                  SAPI_PROBE_BAD_CHECKSUM},
                 {"a whole answer with a wrong checksum came back to 4 probes", kNotTheInterface}},
        Reported{"EachKindOnce",
                 {SAPI_PROBE_BAD_CHECKSUM, SAPI_PROBE_INCOMPLETE, SAPI_PROBE_NO_BYTE, SAPI_PROBE_BAD_CHECKSUM},
                 {"only some bytes of an answer came back to 1 probe; a whole answer with a wrong checksum came "
                  "back to 2 probes; no byte came back to 1 probe",
                  kNotTheInterface}},
        Reported{"AsManyBrokenAsGarbled",
                 {SAPI_PROBE_INCOMPLETE, SAPI_PROBE_BAD_CHECKSUM},
                 {"only some bytes of an answer came back to 1 probe; a whole answer with a wrong checksum came "
                  "back to 1 probe",
                  kAnswersBreakOff}},
        // A probe that did not go out, or whose answer could not be read, is
        // no answer: the link's own error tells about it.
        Reported{"ProbesLostOnTheLineAreLeftOut",
                 {SAPI_PROBE_NO_BYTE, SAPI_PROBE_LINE_FAILED, SAPI_PROBE_NO_BYTE, SAPI_PROBE_NO_BYTE},
                 {"no byte came back to any of the 3 probes", kCheckTheCable}},
        Reported{"NothingToTell", {SAPI_PROBE_LINE_FAILED, SAPI_PROBE_ANSWERED, 99}, {}},
        Reported{"NoProbe", {}, {}}),
    [](const ::testing::TestParamInfo<Reported>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tidewren::cli
