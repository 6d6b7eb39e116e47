// The computer-type change without a toolkit: the status texts and pauses in
// order, the byte written, the controls read at the right moments, the
// explanation after a failure, and the saved choices.
#include <gmock/gmock.h>

#include "core_fixture.h"
#include "link/port.h"

namespace tidewren::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using Log = std::vector<std::string>;

const Log kSuccess = {"status: Beginning Procedure", "pause 750", "status: Searching for Interface",
                      "status: Comm Opened Successfully!", "status: Setting Computer Type", "pause 1000",
                      "status: Finished"};

struct Outcome {
  const char* name;
  std::function<void(sim::Device&, ValueWindow&)> arrange;
  Log expected;
  bool explained;  // a system error was saved, so the failure is explained
  friend void PrintTo(const Outcome& o, std::ostream* os) { *os << o.name; }
};

class ModelChangeOutcome : public CoreFixture, public ::testing::WithParamInterface<Outcome> {};

TEST_P(ModelChangeOutcome, EveryStageIsShownInOrder) {
  window.explanation = "left from an earlier run";
  GetParam().arrange(device, window);
  EXPECT_THAT(Press(), ElementsAreArray(GetParam().expected));
  EXPECT_EQ("status: " + window.status, GetParam().expected.back());
  EXPECT_EQ(!window.explanation.empty(), GetParam().explained) << window.explanation;
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, ModelChangeOutcome,
    ::testing::Values(
        Outcome{"Success", [](sim::Device&, ValueWindow&) {}, kSuccess, false},
        Outcome{"PortMissing", [](sim::Device&, ValueWindow& w) { w.port = "SIM9"; },
                {"status: Beginning Procedure", "pause 750", "status: Searching for Interface",
                 "status: Unable to Open CommPort", "status: Can't Open Com Port"},
                true},
        Outcome{"InterfaceSilent", [](sim::Device& d, ValueWindow&) { d.faults().silent = true; },
                {"status: Beginning Procedure", "pause 750", "status: Searching for Interface",
                 "status: The Interface was Not Detected", "status: Interface Not Found",
                 "status: The Interface was Not Detected"},
                false},
        Outcome{"WriteBadChecksum", [](sim::Device& d, ValueWindow&) { d.faults().badChecksumAnswer = 3; },
                {"status: Beginning Procedure", "pause 750", "status: Searching for Interface",
                 "status: Comm Opened Successfully!", "status: Setting Computer Type", "pause 1000",
                 "status: Checksum Error"},
                false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CoreFixture, SelectionReadAfterThePausesDecidesTheByte) {
  struct Case {
    int selection;
    std::uint8_t code;
    std::vector<std::uint8_t> packet;
  };
  const std::vector<Case> cases = {{1, 0x0A, {0x06, 0x00, 0x24, 0x01, 0x0A, 0x29}},
                                   {0, 0x0D, {0x06, 0x00, 0x24, 0x01, 0x0D, 0x2E}},
                                   {-1, 0x0D, {0x06, 0x00, 0x24, 0x01, 0x0D, 0x2E}}};
  for (const auto& [selection, code, packet] : cases) {
    device.memory().Set(0x24, 0x55);
    window.model = app::kVyperIndex;
    onPause = [&, selection = selection](int ms) {
      if (ms == app::kSetTypePauseMs) window.SetModelIndex(selection);
    };
    EXPECT_THAT(Press(), ElementsAreArray(kSuccess)) << selection;
    EXPECT_EQ(device.memory().Model(), code) << selection;
    EXPECT_EQ(sim.WrittenBytes().back(), packet) << selection;
  }
}

TEST_F(CoreFixture, DelayAndPortAreTakenAfterTheFirstPause) {
  window.delay = 3;
  onPause = [this](int ms) {
    if (ms == app::kBeginPauseMs) window.delay = 9;
  };
  EXPECT_THAT(Press(), ElementsAreArray(kSuccess));
  EXPECT_EQ(link::Port().CommDelay, 9);
  EXPECT_THAT(sim.OpenAttempts(), ElementsAre("SIM1"));
}

TEST_F(CoreFixture, PressDuringTheProcedureRunsAfterIt) {
  int presses = 0;
  onPause = [&](int ms) {
    if (ms == app::kBeginPauseMs && presses++ == 0) change.Press();  // comes back at once, held
  };
  const Log log = Press();
  Log twice = kSuccess;
  twice.insert(twice.end(), kSuccess.begin(), kSuccess.end());
  EXPECT_THAT(log, ElementsAreArray(twice));
}

TEST_F(CoreFixture, ExplanationNamesTheSystemErrorAndThePortsHere) {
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
  for (const auto& [name, value] : GetParam().stored) store.values[{"", name}] = value;
  window.ports = {"COM1", "COM3", "SIM1"};
  window.port = "COM1";
  change.RestoreChoices(store);
  EXPECT_EQ(window.delay, GetParam().delay);
  EXPECT_EQ(window.model, GetParam().model);
  EXPECT_EQ(window.port, GetParam().port);
}

using V = app::StoredValue;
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
  window.model = -1;
  window.port = "";
  change.SaveChoices(store);
  EXPECT_EQ(store.values.at({"", "Delay"}), V::Number(4));
  EXPECT_EQ(store.values.at({"", "Direction"}), V::Number(-1));
  EXPECT_EQ(store.values.at({"", "Port"}), V::Text(""));
}

}  // namespace
}  // namespace tidewren::testing
