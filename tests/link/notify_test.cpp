// The caller's routines and the progress plan.
#include "emulated_link.h"
#include "link/notify.h"

namespace tidewren::testing {
namespace {

using link::AdvanceProgress;

// Every test works on the recorded notices alone, and this helper drops their kind and keeps the
// text. A progress value therefore compares as a string such as "18".
class NotifyTest : public EmulatedLinkFixture {
 protected:
  std::vector<std::string> Reported() const {
    std::vector<std::string> out;
    for (const auto& n : notices.All()) out.push_back(n.text);
    return out;
  }
};

TEST_F(NotifyTest, ProgressPlans) {
  struct Case {
    const char* what;
    std::vector<std::int32_t> units;
    std::vector<std::string> reported;
  };
  // A unit above 40000 starts a plan of the amount above it, and later units count towards that.
  // After 40076 the total is 76, so 14, 32 and 30 give 14/76, 46/76 and 76/76, which is 18, 60 and
  // 100 with fractions dropped. Anything past the total stays at 100.
  const Case cases[] = {
      {"no plan yet", {5}, {"100"}},
      {"upload plan", {40076, 14, 32, 30}, {"0", "18", "60", "100"}},
      {"download plan", {48000, 150, 14, 32, 30, 4000}, {"0", "1", "2", "2", "2", "52"}},
      {"plan of one unit", {40001}, {"0"}},
      {"40000 is an advance", {48000, 40000}, {"0", "100"}},
      {"a plan value in the middle of a plan", {40121, 30, 48000, 150}, {"0", "24", "0", "1"}},
      {"more than planned", {40076, 150}, {"0", "100"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The plan lives in the link's shared state, so without this reset a case would go on with the
    // total the one before it left.
    link::Notices().ProgressTotal = 0;
    link::Notices().ProgressDone = 0;
    notices.Clear();
    for (auto u : c.units) AdvanceProgress(u);
    EXPECT_EQ(Reported(), c.reported);
  }
}

// Routines that take what the link reports and do nothing with it.
void SAPI_CALL IgnoreProgress(std::int32_t) {}
void SAPI_CALL IgnoreAction(std::int32_t) {}
void SAPI_CALL IgnoreStatus(const char* const*) {}

TEST_F(NotifyTest, SettersReturnWhatTheyWereGiven) {
  EXPECT_EQ(sAPI_SetProgressCallbackRoutine(&IgnoreProgress), &IgnoreProgress);
  // IgnoreProgress is still set here, so a setter that returned the previous routine would fail
  // this line.
  EXPECT_EQ(sAPI_SetProgressCallbackRoutine(nullptr), nullptr);
  EXPECT_EQ(sAPI_SetActionCallbackRoutine(nullptr), nullptr);
  EXPECT_EQ(sAPI_SetStatusCallbackRoutine(&IgnoreStatus), &IgnoreStatus);
  EXPECT_EQ(sAPI_SetStatusCallbackRoutine(nullptr), nullptr);
}

const char* g_statusText = nullptr;
// The routine is a plain function with no context argument, so what it receives has to be kept in
// globals.
const char* const* g_statusLocation = nullptr;
void SAPI_CALL KeepStatus(const char* const* location) {
  g_statusLocation = location;
  g_statusText = *location;
}

TEST_F(NotifyTest, TheStatusRoutineGetsTheAddressOfTheTextsAddress) {
  sAPI_SetStatusCallbackRoutine(&KeepStatus);
  link::NotifyStatus("Download Complete");
  ASSERT_NE(g_statusLocation, nullptr);
  EXPECT_NE(static_cast<const void*>(g_statusLocation), static_cast<const void*>(g_statusText));
  EXPECT_STREQ(g_statusText, "Download Complete");
}

// Opens, probes, reads and writes; returns the results and the trace.
struct LinkRun {
  std::vector<std::int32_t> results;
  std::vector<serial::TraceEntry> trace;
};

LinkRun OpenReadWrite(bool withRoutines) {
  SimulatedLine line;
  // The first probe goes unanswered, so the run also covers a retry.
  line.device.faults().answerFromProbe = 2;
  line.AddDevicePort();
  if (withRoutines) {
    sAPI_SetProgressCallbackRoutine(&IgnoreProgress);
    sAPI_SetActionCallbackRoutine(&IgnoreAction);
    sAPI_SetStatusCallbackRoutine(&IgnoreStatus);
  }
  LinkRun run;
  run.results.push_back(sAPI_OpenCommPort(SimulatedLine::kPort, 6));
  run.results.push_back(sAPI_Read_Byte(0x24));
  run.results.push_back(sAPI_Write_Byte(0x24, 0x0A));
  link::AdvanceProgress(40076);
  link::AdvanceProgress(14);
  run.results.push_back(sAPI_Error());
  run.results.push_back(sAPI_CloseCommPort());
  // Taken after the close so that closing is compared too, and kept in the result because the line
  // ends with this function.
  run.trace = line.sim.Trace();
  return run;
}

TEST(NotifyWithoutRoutinesTest, TheSameTrafficAndResultsWithOrWithoutRoutines) {
  const LinkRun with = OpenReadWrite(true);
  const LinkRun without = OpenReadWrite(false);
  EXPECT_EQ(with.results, without.results);
  // Fixed values are needed because two runs that failed alike would also be equal: the delay from
  // the open, the byte at 0x24, the write, no error, the close.
  EXPECT_EQ(with.results, (std::vector<std::int32_t>{6, 0x0D, 1, 0, 1}));
  ASSERT_EQ(with.trace.size(), without.trace.size());
  for (std::size_t i = 0; i < with.trace.size(); ++i) {
    EXPECT_EQ(with.trace[i].op, without.trace[i].op) << i;
    EXPECT_EQ(with.trace[i].bytes, without.trace[i].bytes) << i;
    EXPECT_EQ(with.trace[i].startNs, without.trace[i].startNs) << i;
  }
}

}  // namespace
}  // namespace tidewren::testing
