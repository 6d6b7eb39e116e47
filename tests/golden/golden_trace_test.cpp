// The packet trace of whole exchanges with the emulated dive computer, in
// virtual time, against golden files checked in under traces/: every packet,
// line-direction change and pause with its time, so that a change to any of
// them shows as a difference. scripts/update-golden-traces.sh rewrites the
// files when a change is meant.

#include <filesystem>
#include <ostream>
#include <string>

#include "tests/golden/golden_file.h"
#include "link/trace.h"
#include "sim/dive_log.h"
#include "sim/memory.h"
#include "tests/support/environment.h"
#include "tests/support/file_contents.h"
#include "tests/support/simulated_line.h"
#include "tests/support/temp_dir.h"
#include "tidewren/sapi.h"

namespace tidewren::testing {
namespace {

constexpr int kDelay = 6;  // the window's designed delay

// One dive in a single packet, one across a full packet and a short one.
constexpr const char* kTwoShortDives = R"(
dive
header  0D 01 17 05 24 09 30 00 12 00 2A 00 00 01
profile 10 14 18 1C 18 10
trailer 01 02 03 04
dive
header  0D 01 18 05 24 10 45 00 19 00 30 00 00 02
profile 10 14 18 1C 20 24 28 2C 30 34 30 2C 28 24 20 1C 18 14 10 0C
trailer 05 06 07 08
)";

sim::DiveLog TwoShortDives() {
  sim::DiveLog log;
  std::string error;
  EXPECT_TRUE(sim::ParseDiveLog(kTwoShortDives, log, error)) << error;
  return log;
}

// An exchange whose trace is kept in traces/<name>.trace.
struct GoldenTrace {
  const char* name;
  void (*arrange)(sim::Device& device);
  void (*act)(sim::Device& device);  // the link's calls, checking what each does
};

void PrintTo(const GoldenTrace& trace, std::ostream* out) { *out << trace.name; }

// What the window's "Do It" does on the link: open the port (the interface
// probe), then write the Vyper model code over the model byte.
void ChangeTheModel(sim::Device& device) {
  ASSERT_EQ(sAPI_OpenCommPort(SimulatedLine::kPort, kDelay), kDelay);
  EXPECT_EQ(sAPI_Write_Byte(sim::kModelAddress, sim::kModelVyper), 1);
  EXPECT_EQ(device.memory().Model(), sim::kModelVyper);
  sAPI_CloseCommPort();
}

void DownloadTheDives(sim::Device&) {
  ASSERT_EQ(sAPI_OpenCommPort(SimulatedLine::kPort, kDelay), kDelay);
  ComputerData data{};
  EXPECT_EQ(sAPI_DownloadDives(&data), 1);
  EXPECT_EQ(data.DiveCount, 2);
  sAPI_FreeDiveData(&data);
  sAPI_CloseCommPort();
}

void ProbeInVain(sim::Device&) {
  EXPECT_EQ(sAPI_OpenCommPort(SimulatedLine::kPort, kDelay), 0);
  EXPECT_EQ(sAPI_Error(), SAPI_ERROR_INTERFACE_NOT_DETECTED);
}

const GoldenTrace kTraces[] = {
    {"model_change", [](sim::Device&) {}, ChangeTheModel},
    {"dive_download", [](sim::Device& device) { device = sim::Device(sim::Memory(), TwoShortDives()); },
     DownloadTheDives},
    {"silent_probe", [](sim::Device& device) { device.faults().silent = true; }, ProbeInVain},
};

class GoldenTraceTest : public ::testing::TestWithParam<GoldenTrace>, public SimulatedLine {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    SetEnv("TIDEWREN_TRACE", traceFile_.c_str());
    link::trace::Reset();  // the next port open reads the variable again
  }
  void TearDown() override {
    link::trace::Reset();
    UnsetEnv("TIDEWREN_TRACE");
  }

  static std::string GoldenPath(const char* name) {
    return (std::filesystem::path(TIDEWREN_GOLDEN_TRACE_DIR) / (std::string(name) + ".trace")).string();
  }

  TempDir dir_;
  std::string traceFile_ = dir_.File("trace.log");
};

TEST_P(GoldenTraceTest, IsTheGoldenOne) {
  GetParam().arrange(device);
  AddDevicePort();
  GetParam().act(device);
  if (HasFatalFailure()) return;
  link::trace::Reset();  // closes the trace file
  EXPECT_TRUE(MatchesGoldenFile(ReadFileText(traceFile_), GoldenPath(GetParam().name)));
}

INSTANTIATE_TEST_SUITE_P(Exchanges, GoldenTraceTest, ::testing::ValuesIn(kTraces),
                         [](const ::testing::TestParamInfo<GoldenTrace>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tidewren::testing
