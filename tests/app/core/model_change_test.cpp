// The computer-type change without a toolkit: the status texts and pauses in
// order, the byte written and read back, the controls read at the right
// moments, the explanation after a failure, what is echoed on standard
// output, the link's set-up and tear-down, and the saved choices.
#include <gmock/gmock.h>

#include <algorithm>
#include <sstream>

#include "app/core/status_echo.h"
#include "core_fixture.h"
#include "link/memory.h"
#include "link/port.h"

namespace tidewren::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using Log = std::vector<std::string>;

// The read-back's wait for a late answer: one pause after a packet at delay 6.
const Log kSuccess = {"status: Beginning Procedure", "pause 750", "status: Searching for Interface",
                      "status: Comm Opened Successfully!", "status: Setting Computer Type", "pause 1000",
                      "pause 60", "status: Finished"};

// The start shared by the runs that fail after the port has opened. It stops before "pause 60",
// which appears only when the read-back brings a good answer.
const Log kUntilTheWrite = {"status: Beginning Procedure", "pause 750", "status: Searching for Interface",
                            "status: Comm Opened Successfully!", "status: Setting Computer Type", "pause 1000"};

// Takes the log by value, so the shared constant is not changed; calls are nested to add two
// entries.
Log Then(Log log, const std::string& last) {
  log.push_back(last);
  return log;
}

// One row serves two tests: the first compares the window's log with the expected list, the second
// works out from the same list what must be echoed.
struct Outcome {
  const char* name;
  // Runs after 0x24 has been set and before the press, so it can add faults to the device or
  // change the window's choices.
  std::function<void(sim::Device&, ValueWindow&)> arrange;
  Log expected;
  std::string explanation;  // a part of it; empty: none
  std::uint8_t heldAfter;   // 0x24 once the run has ended (the device starts as a Gekko)
  friend void PrintTo(const Outcome& o, std::ostream* os) { *os << o.name; }
};

class ModelChangeOutcome : public CoreFixture, public ::testing::WithParamInterface<Outcome> {};

TEST_P(ModelChangeOutcome, EveryStageIsShownInOrder) {
  // Old text from an earlier run: the rows without an explanation pass only if the run clears it.
  window.explanation = "left from an earlier run";
  // The window starts on Vyper, so a write that is stored turns 0x0D into 0x0A, and one that is
  // lost leaves 0x0D.
  device.memory().Set(0x24, 0x0D);
  GetParam().arrange(device, window);
  EXPECT_THAT(Press(), ElementsAreArray(GetParam().expected));
  // The last text stays on show, so each row's list has to end with a status, not a pause.
  EXPECT_EQ("status: " + window.status, GetParam().expected.back());
  // Every text contains the empty text, so HasSubstr would pass on anything here; a row without an
  // explanation needs the exact comparison.
  if (GetParam().explanation.empty()) {
    EXPECT_EQ(window.explanation, "");
  } else {
    EXPECT_THAT(window.explanation, HasSubstr(GetParam().explanation));
  }
  // Read from the emulated device itself and not over the line, so the row's faults cannot change
  // the answer.
  EXPECT_EQ(device.memory().Model(), GetParam().heldAfter);
}

// What TIDEWREN_PRINT_STATUS=1 prints: each text as it is shown, once, the
// link's own among them, then each line of the explanation.
TEST_P(ModelChangeOutcome, EveryTextShownIsEchoedOnce) {
  device.memory().Set(0x24, 0x0D);
  GetParam().arrange(device, window);
  Log echoed;
  app::SetEchoLineFunction([&](const std::string& line) { echoed.push_back(line); });
  Press();
  // The installed function refers to the local list, so it must be removed before the test
  // returns.
  app::SetEchoLineFunction({});
  Log expected;
  for (const std::string& entry : GetParam().expected) {
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. Pauses are in the log but are not echoed, so they are left out.
    if (entry.rfind("status: ", 0) == 0) expected.push_back(entry);
  }
  // Each line of the explanation is echoed by itself; an empty explanation gives no lines at all.
  std::istringstream lines(window.explanation);
  for (std::string line; std::getline(lines, line);) expected.push_back("explanation: " + line);
  EXPECT_THAT(echoed, ElementsAreArray(expected));
}

// The rows follow the procedure's stages. Before the write has gone out a failure leaves 0x0D and
// needs no word about 0x24; afterwards the explanation says what is known of it. With
// badChecksumAnswer at 3 the write is stored but its acknowledgement is bad, so the read-back
// finds 0x0A; at 4 the read-back itself fails, and the result stays unknown although the device
// holds 0x0A.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, ModelChangeOutcome,
    ::testing::Values(
        Outcome{"Success", [](sim::Device&, ValueWindow&) {}, kSuccess, "", 0x0A},
        Outcome{"PortMissing", [](sim::Device&, ValueWindow& w) { w.port = "SIM9"; },
                {"status: Beginning Procedure", "pause 750", "status: Searching for Interface",
                 "status: Unable to Open CommPort", "status: Can't Open Com Port"},
                "\n", 0x0D},
        Outcome{"InterfaceSilent", [](sim::Device& d, ValueWindow&) { d.faults().silent = true; },
                {"status: Beginning Procedure", "pause 750", "status: Searching for Interface",
                 "status: The Interface was Not Detected", "status: Interface Not Found",
                 "status: The Interface was Not Detected"},
                "", 0x0D},
        // Answers: 1 the probe, 2 the write enable, 3 the write, 4 the read-back.
        // The write went out: 0x24 is read back once to say what it holds.
        Outcome{"WriteBadChecksum", [](sim::Device& d, ValueWindow&) { d.faults().badChecksumAnswer = 3; },
                Then(Then(kUntilTheWrite, "pause 60"), "status: Checksum Error"),
                "The write of 0x0A (Vyper) at 0x24 went out, but its acknowledgement failed, so the dive computer "
                "may have stored it; 0x24 holds 0x0A (Vyper) now, as written. Nothing else was changed.",
                0x0A},
        Outcome{"WriteWrongCountNotStored",
                [](sim::Device& d, ValueWindow&) {
                  // Both faults are needed: the wrong count spoils the acknowledgement, and the
                  // dropped write leaves 0x0D for the read-back to find. The status stays that of
                  // the bad acknowledgement; "Can't Set Model" belongs to a write that was
                  // acknowledged but not kept.
                  d.faults().wrongWriteCount = true;
                  d.faults().dropWrites = true;
                },
                Then(Then(kUntilTheWrite, "pause 60"), "status: Data did not match expected values"),
                "0x24 still holds 0x0D (Gekko), as before: the write did not change it. Nothing else was changed.",
                0x0D},
        Outcome{"WriteThenSilent", [](sim::Device& d, ValueWindow&) { d.faults().silentAfter = 2; },
                Then(kUntilTheWrite, "status: Device Timed Out"),
                "reading 0x24 back failed: whether it holds 0x0A (Vyper) now is not known. Nothing else was changed.",
                0x0D},
        // Never written: no explanation.
        Outcome{"EnableFails", [](sim::Device& d, ValueWindow&) { d.faults().badChecksumAnswer = 2; },
                Then(kUntilTheWrite, "status: Checksum Error"), "", 0x0D},
        Outcome{"WriteNotKept", [](sim::Device& d, ValueWindow&) { d.faults().dropWrites = true; },
                Then(Then(kUntilTheWrite, "pause 60"), "status: Can't Set Model"),
                "took the write of 0x0A (Vyper) at 0x24, but 0x24 still holds 0x0D (Gekko), as before: the write did "
                "not change it. Nothing else was changed.",
                0x0D},
        Outcome{"ReadBackFails", [](sim::Device& d, ValueWindow&) { d.faults().badChecksumAnswer = 4; },
                Then(kUntilTheWrite, "status: Checksum Error"),
                "0x0A (Vyper) was written at 0x24, but reading it back failed: what the dive computer holds there "
                "now is not known. Nothing else was changed.",
                0x0A}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CoreFixture, SelectionReadAfterThePausesDecidesTheByte) {
  struct Case {
    int selection;
    std::uint8_t code;
    std::vector<std::uint8_t> packet;
  };
  // The fifth byte is the code, and the last is the exclusive or of those before it: 06, 00, 24
  // and 01 give 23, which with 0A gives 29 and with 0D gives 2E. No selection, -1, sends the same
  // byte as Gekko.
  const std::vector<Case> cases = {{1, 0x0A, {0x06, 0x00, 0x24, 0x01, 0x0A, 0x29}},
                                   {0, 0x0D, {0x06, 0x00, 0x24, 0x01, 0x0D, 0x2E}},
                                   {-1, 0x0D, {0x06, 0x00, 0x24, 0x01, 0x0D, 0x2E}}};
  for (const auto& [selection, code, packet] : cases) {
    // Neither of the two codes, so the check below passes only if this round's write was stored.
    device.memory().Set(0x24, 0x55);
    // Each round starts on Vyper again. A selection read too early would send 0x0A and fail the
    // rounds that change it to 0 or -1.
    window.model = app::kVyperIndex;
    // The fixture calls this on the window's thread while the worker waits, so it may change the
    // window's values in the middle of the procedure.
    onPause = [&, selection = selection](int ms) {
      if (ms == procedures::kSetTypePauseMs) window.SetModelIndex(selection);
    };
    EXPECT_THAT(Press(), ElementsAreArray(kSuccess)) << selection;
    EXPECT_EQ(device.memory().Model(), code) << selection;
    // The write, then one read of 0x24 that confirms it: nothing more.
    const auto written = sim.WrittenBytes();
    // Must stop the test when it fails: with fewer than two packets, the unsigned size minus 2
    // would wrap round and index far outside the list.
    ASSERT_GE(written.size(), 2u);
    EXPECT_EQ(written[written.size() - 2], packet) << selection;
    EXPECT_EQ(written.back(), (std::vector<std::uint8_t>{0x05, 0x00, 0x24, 0x01, 0x20})) << selection;
  }
}

TEST_F(CoreFixture, TheWindowSetsTheLinkUpAndClosesThePortWhenItGoes) {
  const serial::LineSettings before = sim.SettingsOf(SimulatedLine::kPort);
  // The fixture's own ModelChange has already switched this on, so it is cleared first; the 1 seen
  // below then comes from building the second one.
  sAPI_SetExtendedAddressAccess(0);
  {
    // The order matters at the closing brace: ownChange goes first, while the window and the log
    // it uses are still there.
    Log ownLog;
    ValueWindow own{ownLog};
    app::ModelChange ownChange{own, loop.runner};
    EXPECT_EQ(link::Memory().ExtendedAddressAccess, 1);
    ownChange.Press();
    // The link's own texts reach the window whose procedure runs (the
    // fixture's log has the pauses).
    EXPECT_THAT(ownLog, ElementsAre("status: Beginning Procedure", "status: Searching for Interface",
                                    "status: Comm Opened Successfully!", "status: Setting Computer Type",
                                    "status: Finished"));
    // The port stays open after a finished run; it is closed when the ModelChange goes, together
    // with the return to the earlier line settings.
    EXPECT_TRUE(sim.IsOpen(SimulatedLine::kPort));
  }
  EXPECT_FALSE(sim.IsOpen(SimulatedLine::kPort));
  EXPECT_EQ(sim.SettingsOf(SimulatedLine::kPort), before);
  // Setting a routine gives back the one it replaces, so null means that none was left installed.
  EXPECT_EQ(sAPI_SetStatusCallbackRoutine(nullptr), nullptr) << "the status routine outlived its window";
}

TEST_F(CoreFixture, DelayAndPortAreTakenAfterTheFirstPause) {
  // Differs from the 9 set during the first pause, so a delay read at the moment of the press
  // would show up as 3 in CommDelay.
  window.delay = 3;
  onPause = [this](int ms) {
    if (ms == procedures::kBeginPauseMs) window.delay = 9;
  };
  Log expected = kSuccess;
  *std::find(expected.begin(), expected.end(), "pause 60") = "pause 75";  // the late answer's wait at delay 9
  EXPECT_THAT(Press(), ElementsAreArray(expected));
  EXPECT_EQ(link::Port().CommDelay, 9);
  EXPECT_THAT(sim.OpenAttempts(), ElementsAre("SIM1"));
}

TEST_F(CoreFixture, PressDuringTheProcedureRunsAfterIt) {
  int presses = 0;
  onPause = [&](int ms) {
    // The counter lets only the first run press again; without it each held-back run would ask for
    // another and the test would not end. It calls change.Press because the fixture's Press would
    // clear the log halfway.
    if (ms == procedures::kBeginPauseMs && presses++ == 0) change.Press();  // comes back at once, held
  };
  // Comes back after the held-back run as well, so the log holds both runs, one complete after the
  // other.
  const Log log = Press();
  Log twice = kSuccess;
  twice.insert(twice.end(), kSuccess.begin(), kSuccess.end());
  EXPECT_THAT(log, ElementsAreArray(twice));
}

TEST_F(CoreFixture, ExplanationNamesTheSystemErrorAndThePortsHere) {
  // Nothing answers to this name on the simulated line, so the open fails and an explanation is
  // shown.
  window.port = "SIM9";
  window.ports = {"SIM1", "COM3"};
  Press();
  EXPECT_THAT(window.explanation, HasSubstr("\n")) << "the system's message, then hints";
  // The next run starts without the old explanation.
  window.port = "SIM1";
  Press();
  EXPECT_EQ(window.explanation, "");
}

struct RestoreCase {
  const char* name;
  std::vector<std::pair<std::string, app::StoredValue>> stored;
  int delay;
  int model;
  std::string port;
  friend void PrintTo(const RestoreCase& c, std::ostream* os) { *os << c.name; }
};

class RestoreChoices : public CoreFixture, public ::testing::WithParamInterface<RestoreCase> {};

TEST_P(RestoreChoices, ControlsTakeTheSavedValuesThroughTheirRules) {
  MemoryStore store;
  // The choices are kept under the empty section name, apart from the window's place in
  // "FormState".
  for (const auto& [name, value] : GetParam().stored) store.values[{"", name}] = value;
  window.ports = {"COM1", "COM3", "SIM1"};
  // The selection that must survive when no port was saved or the saved one is not listed.
  window.port = "COM1";
  change.RestoreChoices(store);
  EXPECT_EQ(window.delay, GetParam().delay);
  EXPECT_EQ(window.model, GetParam().model);
  EXPECT_EQ(window.port, GetParam().port);
}

using V = app::StoredValue;
// The values pass through the controls' rules: 99 becomes 12 and 0 becomes 1 for the delay, -3
// becomes -1 and 5 becomes 1 for the type, and "com3" selects the listed "COM3". "COM7" is not
// listed, so "COM1" stays.
INSTANTIATE_TEST_SUITE_P(
    Saved, RestoreChoices,
    ::testing::Values(RestoreCase{"Nothing", {}, 6, 1, "COM1"},
                      RestoreCase{"InRange", {{"Delay", V::Number(9)}, {"Direction", V::Number(0)},
                                              {"Port", V::Text("com3")}}, 9, 0, "COM3"},
                      RestoreCase{"Clamped", {{"Delay", V::Number(99)}, {"Direction", V::Number(-3)}}, 12, -1, "COM1"},
                      RestoreCase{"BelowRange", {{"Delay", V::Number(0)}, {"Direction", V::Number(5)}}, 1, 1, "COM1"},
                      RestoreCase{"PortNotListed", {{"Port", V::Text("COM7")}}, 6, 1, "COM1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CoreFixture, ChoicesAreSavedWithTheirTypes) {
  MemoryStore store;
  window.delay = 4;
  // No selection and an empty port are choices like any others: they are written as they stand,
  // not skipped.
  window.model = -1;
  window.port = "";
  change.SaveChoices(store);
  EXPECT_EQ(store.values.at({"", "Delay"}), V::Number(4));
  EXPECT_EQ(store.values.at({"", "Direction"}), V::Number(-1));
  EXPECT_EQ(store.values.at({"", "Port"}), V::Text(""));
}

}  // namespace
}  // namespace tidewren::testing
