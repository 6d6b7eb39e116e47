// The one rule every program uses to tell a port that could not be opened
// from an interface that did not answer, over the ways an opening can end.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include "procedures/port_opening.h"
#include "tests/support/simulated_line.h"

namespace tidewren::testing {
namespace {

using ::testing::ElementsAreArray;

struct OpeningCase {
  const char* name;
  const char* port;
  std::function<void(serial::SimulatedBackend&, sim::Device&)> arrange;
  bool opened;
  std::vector<std::int32_t> probes;
  bool refused;
  friend void PrintTo(const OpeningCase& c, std::ostream* os) { *os << c.name; }
};

class PortOpeningTest : public ::testing::TestWithParam<OpeningCase>, public SimulatedLine {};

TEST_P(PortOpeningTest, PortRefusedOnlyWhenNoProbeWasSent) {
  AddDevicePort();
  const OpeningCase& c = GetParam();
  c.arrange(sim, device);
  const procedures::PortOpening opening = procedures::OpenCommPort(c.port, 6);
  EXPECT_EQ(opening.opened, c.opened);
  EXPECT_THAT(opening.probes, ElementsAreArray(c.probes));
  EXPECT_EQ(opening.PortRefused(), c.refused);
}

constexpr auto kNothing = [](serial::SimulatedBackend&, sim::Device&) {};

INSTANTIATE_TEST_SUITE_P(
    Endings, PortOpeningTest,
    ::testing::Values(
        OpeningCase{"Answered", "SIM1", kNothing, true, {SAPI_PROBE_ANSWERED}, false},
        OpeningCase{"AnsweredAtTheThirdProbe", "SIM1",
                    [](serial::SimulatedBackend&, sim::Device& d) { d.faults().answerFromProbe = 3; }, true,
                    {SAPI_PROBE_NO_BYTE, SAPI_PROBE_NO_BYTE, SAPI_PROBE_ANSWERED}, false},
        OpeningCase{"PortMissing", "SIM9", kNothing, false, {}, true},
        // It opens, but its line settings cannot be applied: still the port's failure.
        OpeningCase{"SettingsRefused", "SIM1",
                    [](serial::SimulatedBackend& s, sim::Device&) { s.FailNext(serial::Op::kSetSettings, EACCES); },
                    false, {}, true},
        OpeningCase{"InterfaceSilent", "SIM1", [](serial::SimulatedBackend&, sim::Device& d) { d.faults().silent = true; },
                    false, {SAPI_PROBE_NO_BYTE, SAPI_PROBE_NO_BYTE, SAPI_PROBE_NO_BYTE, SAPI_PROBE_NO_BYTE}, false},
        // The port was ready: a probe that could not be sent is no refusal of the port.
        OpeningCase{"FirstProbeCannotBeSent", "SIM1",
                    [](serial::SimulatedBackend& s, sim::Device&) { s.FailNext(serial::Op::kWrite, EIO); }, true,
                    {SAPI_PROBE_LINE_FAILED, SAPI_PROBE_ANSWERED}, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tidewren::testing
