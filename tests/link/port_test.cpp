// Port connection and interface detection against the emulated dive computer.
#include <algorithm>
#include <array>
#include <cerrno>
#include <functional>
#include <ostream>

#include "emulated_link.h"
#include "link/port.h"

namespace tidewren::testing {
namespace {

using protocol::kByteTimeNs;

class PortTest : public EmulatedLinkFixture {};

TEST_F(PortTest, APortThatDoesNotExist) {
  EXPECT_EQ(sAPI_OpenCommPort("NOPE", 6), 0);
  EXPECT_EQ(notices.WithoutOpens(), (std::vector<Notice>{Progress(0), Status("Searching for Interface"),
                                             Status("Unable to Open CommPort"), Action(0)}));
  EXPECT_EQ(sAPI_Error(), SAPI_ERROR_CANT_OPEN_PORT);
  // The system's own code for a missing file is passed through as the extended error.
  EXPECT_EQ(sAPI_ExtendedError(), static_cast<std::uint32_t>(ENOENT));
  EXPECT_EQ(sAPI_CommPortStatus(), 0);
}

TEST_F(PortTest, NoInterfaceOnTheLine) {
  device.faults().silent = true;
  EXPECT_EQ(sAPI_OpenCommPort(kPort, 6), 0);
  // Each attempt is announced by a progress value before its probe: 100, 75, 50 and 25 for the
  // four. Progress 0 follows once the search is over.
  EXPECT_EQ(notices.WithoutOpens(),
            (std::vector<Notice>{Progress(0), Status("Searching for Interface"), Progress(100),
                                 Progress(75), Progress(50), Progress(25),
                                 Status("The Interface was Not Detected"),
                                 Status("Interface Not Found"), Progress(0), Action(0)}));
  EXPECT_EQ(sAPI_Error(), SAPI_ERROR_INTERFACE_NOT_DETECTED);
  EXPECT_FALSE(sim.IsOpen(kPort));
  EXPECT_EQ(sim.SettingsOf(kPort), FoundSettings()) << "former settings put back";
  EXPECT_EQ(sim.TimeoutsOf(kPort), FoundTimeouts());
  EXPECT_EQ(sAPI_CommPortStatus(), 0);
  // Four attempts of: the probe on the wire, its pause, 2000 ms of waiting, 250 ms.
  EXPECT_EQ(sim.NowNs(), 4 * (5 * kByteTimeNs + Ms(60 + 2000 + 250)));
  EXPECT_EQ(sim.WrittenBytes(), std::vector<Bytes>(4, Bytes{0x05, 0x00, 0x24, 0x01, 0x20}));
}

TEST_F(PortTest, TheInterfaceAnsweringTheThirdProbe) {
  device.faults().answerFromProbe = 3;
  // A successful open returns the delay it was given, here 6, and not a plain 1.
  EXPECT_EQ(sAPI_OpenCommPort(kPort, 6), 6);
  EXPECT_EQ(notices.WithoutOpens(), (std::vector<Notice>{Progress(0), Status("Searching for Interface"),
                                             Progress(100), Progress(75), Progress(50),
                                             Status("Comm Opened Successfully!"), Progress(0),
                                             Action(1)}));
  EXPECT_EQ(sAPI_CommPortStatus(), 1);
  EXPECT_EQ(sAPI_Error(), SAPI_ERROR_NONE);
}

TEST_F(PortTest, InitialisationSetsTheLinksLineAndTimeouts) {
  ASSERT_TRUE(OpenPort());
  const auto& s = sim.SettingsOf(kPort);
  // With a start bit, eight data bits, parity and a stop bit, a byte takes 11 bit times, about 4.6
  // ms at this speed.
  EXPECT_EQ(s.BaudRate, 2400u);
  EXPECT_EQ(s.ByteSize, 8);
  EXPECT_EQ(s.Parity, serial::kOddParity);
  EXPECT_EQ(s.StopBits, serial::kOneStopBit);
  EXPECT_TRUE(s.fBinary);
  EXPECT_TRUE(s.fParity) << "parity checking kept as the port had it";
  EXPECT_EQ(s.fDtrControl, serial::kDtrEnable);
  EXPECT_EQ(s.fRtsControl, serial::kRtsDisable);
  EXPECT_FALSE(s.fOutxCtsFlow || s.fOutxDsrFlow || s.fOutX || s.fInX || s.fNull ||
               s.fErrorChar || s.fAbortOnError);
  // A read of n bytes may take 80 x n + 900 ms, so four bytes get 1220 ms.
  EXPECT_EQ(sim.TimeoutsOf(kPort), (serial::Timeouts{0, 80, 900, 0, 0}));
  // With the first two fields at the maximum, a serial read returns as soon as something has
  // arrived and waits at most 2000 ms for it.
  EXPECT_EQ(link::Port().FirstByteTimeouts,
            (serial::Timeouts{serial::kMaxTimeout, serial::kMaxTimeout, 2000, 0, 0}));
  // Closing puts these back, so they have to be taken before the link's own settings are applied.
  EXPECT_EQ(link::Port().SavedSettings, FoundSettings());
  EXPECT_EQ(link::Port().SavedTimeouts, FoundTimeouts());
}

TEST_F(PortTest, FailuresWhileSettingUpThePort) {
  struct Case {
    Op op;
    int skip;
    std::int32_t code;
  };
  // Listed by operation and by how many calls of it succeed first. Failing to read what the port
  // had before is critical; from the queue sizes on, a failure gives the system error. The
  // settings are read twice, which is why kGetSettings appears with both codes.
  const Case cases[] = {
      {Op::kGetSettings, 0, SAPI_ERROR_CRITICAL}, {Op::kGetTimeouts, 0, SAPI_ERROR_CRITICAL},
      {Op::kSetQueueSizes, 0, SAPI_ERROR_SYSTEM}, {Op::kGetSettings, 1, SAPI_ERROR_SYSTEM},
      {Op::kSetSettings, 0, SAPI_ERROR_SYSTEM},   {Op::kSetTimeouts, 0, SAPI_ERROR_SYSTEM},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(serial::OpName(c.op)) + " skip " + std::to_string(c.skip));
    notices.Clear();
    sim.FailNext(c.op, 77, c.skip);
    EXPECT_EQ(sAPI_OpenCommPort(kPort, 6), 0);
    EXPECT_EQ(sAPI_Error(), c.code);
    EXPECT_EQ(sAPI_ExtendedError(), 77u);
    EXPECT_FALSE(sim.IsOpen(kPort));
    EXPECT_EQ(link::Port().PortHandle, serial::kNoPort);
    EXPECT_EQ(sAPI_CommPortStatus(), 0);
    const std::vector<Notice> seen = notices.WithoutOpens();
    EXPECT_EQ(seen.back(), Action(0));
    // The status text comes just before the closing action 0, so a caller can show the reason
    // before it learns that the port is down.
    EXPECT_EQ(seen[seen.size() - 2], Status("Unable to Open CommPort"));
  }
}

TEST_F(PortTest, ReopeningClosesTheOldPortAndReportsItDownFirst) {
  ASSERT_TRUE(OpenPort());
  notices.Clear();
  sim.ClearTrace();
  ASSERT_TRUE(OpenPort());

  const auto& t = sim.Trace();
  ASSERT_GE(t.size(), 4u);
  // The order matters: settings and timeouts can be put back only while the old port is still
  // open, and the same port can be opened again only after the close.
  EXPECT_EQ(t[0].op, Op::kSetSettings);
  EXPECT_EQ(t[0].settings, FoundSettings());
  EXPECT_EQ(t[1].op, Op::kSetTimeouts);
  EXPECT_EQ(t[1].timeouts, FoundTimeouts());
  EXPECT_EQ(t[2].op, Op::kClose);
  EXPECT_EQ(t[3].op, Op::kOpen);
  ASSERT_GE(notices.All().size(), 3u);
  // An open begins with progress 0 and the search status, so the action is the third notice.
  EXPECT_EQ(notices.All()[2].kind, "action");
  EXPECT_EQ(notices.All()[2].text, "0");
  EXPECT_EQ(notices.All()[2].opensSoFar, 0) << "action 0 comes before the new port is opened";
}

TEST_F(PortTest, CloseAndChangeInEachPortState) {
  // The same emulated device sits behind both names, so the link finds an interface on either
  // port.
  sim.AddPort("SIM2", &peer);

  // No port.
  sAPI_ThrowError(SAPI_ERROR_CANT_SET_MODEL);
  // A close with nothing held returns -1, which tells it apart from the 1 of a real close.
  EXPECT_EQ(sAPI_CloseCommPort(), -1);
  EXPECT_EQ(sAPI_ChangeCommPort("SIM2", 6), 0);
  EXPECT_TRUE(notices.All().empty());
  EXPECT_EQ(sAPI_Error(), SAPI_ERROR_CANT_SET_MODEL) << "a change without a port touches nothing";

  // Open: a change closes and restores the old port and opens the new one.
  ASSERT_TRUE(OpenPort());
  notices.Clear();
  EXPECT_EQ(sAPI_ChangeCommPort("SIM2", 6), 6);
  EXPECT_FALSE(sim.IsOpen(kPort));
  EXPECT_EQ(sim.SettingsOf(kPort), FoundSettings());
  EXPECT_TRUE(sim.IsOpen("SIM2"));
  const auto changed = notices.WithoutOpens();
  EXPECT_EQ(std::count(changed.begin(), changed.end(), Action(0)), 0)
      << "no action 0: the port was already closed";
  EXPECT_EQ(sAPI_CloseCommPort(), 1);
  EXPECT_EQ(sAPI_CommPortStatus(), 0);
  EXPECT_EQ(sAPI_CloseCommPort(), -1);

  // Lost: the port went away during an exchange; the link still says open.
  ASSERT_TRUE(OpenPort());
  // Timeouts that cannot be set make the exchange close the port itself, which is how the lost
  // state comes about.
  sim.FailNext(Op::kSetTimeouts, 5);
  EXPECT_EQ(sAPI_Read_Byte(0x24), 0);
  EXPECT_EQ(link::Port().PortHandle, serial::kNoPort);
  // The handle is gone but the status still reports a connection, so the two must not be taken for
  // the same thing.
  EXPECT_EQ(sAPI_CommPortStatus(), 1);
  EXPECT_EQ(sAPI_ChangeCommPort("SIM2", 6), 6) << "a change opens the new port";
  EXPECT_EQ(sAPI_CloseCommPort(), 1);

  // Held without connection: initialised directly. (The lost port kept the
  // link's settings: it was closed without putting back its own.)
  const auto before = sim.SettingsOf(kPort);
  EXPECT_EQ(sAPI_InitalizeCommPort(kPort), 1);
  EXPECT_EQ(sAPI_CommPortStatus(), 0);
  // A change goes by the connection status and not by the handle: it is refused here, where a port
  // is held, and was accepted above, where the handle was already gone. The close below does
  // release the held port.
  EXPECT_EQ(sAPI_ChangeCommPort("SIM2", 6), 0);
  EXPECT_TRUE(sim.IsOpen(kPort));
  EXPECT_EQ(sAPI_CloseCommPort(), 1);
  EXPECT_FALSE(sim.IsOpen(kPort));
  EXPECT_EQ(sim.SettingsOf(kPort), before);
}

TEST_F(PortTest, DelaySettings) {
  // The order counts, as each call starts from the delay the last one left. Zero only asks for the
  // delay in force, and other values are held to 1 to 12, so -3 gives 1 and 13 gives 12.
  const std::pair<std::int32_t, std::int32_t> cases[] = {{0, 6}, {-3, 1}, {13, 12}, {7, 7}, {0, 7}};
  for (auto [given, inForce] : cases) {
    EXPECT_EQ(sAPI_SetCommDelay(given), inForce) << given;
  }
}

TEST_F(PortTest, OpenStoresItsDelayUnclampedAndReturnsIt) {
  EXPECT_EQ(sAPI_OpenCommPort(kPort, 20), 20);
  EXPECT_EQ(sAPI_SetCommDelay(0), 20);
  sim.ClearTrace();
  sAPI_InterfacePresent();
  ASSERT_EQ(Calls(Op::kPause).size(), 1u);
  // The stored 20 takes effect as it stands: 30 + 5 x 20 = 130 ms.
  EXPECT_EQ(Calls(Op::kPause)[0].pauseMs, 130);

  // The return value alone cannot tell this success from a failure, so the status and the error
  // are checked as well.
  EXPECT_EQ(sAPI_OpenCommPort(kPort, 0), 0) << "delay 0 is returned on success too";
  EXPECT_EQ(sAPI_CommPortStatus(), 1);
  EXPECT_EQ(sAPI_Error(), SAPI_ERROR_NONE);
}

TEST_F(PortTest, TheProbeIsAOneByteReadOfTheModelCode) {
  ASSERT_TRUE(OpenPort());
  sim.ClearTrace();
  EXPECT_EQ(sAPI_InterfacePresent(), 1);
  EXPECT_EQ(sim.WrittenBytes(), (std::vector<Bytes>{{0x05, 0x00, 0x24, 0x01, 0x20}}));
  Bytes reply;
  // The reply may be spread over more than one read, so the pieces are joined before they are
  // compared.
  for (const auto& r : Calls(Op::kRead)) reply.insert(reply.end(), r.bytes.begin(), r.bytes.end());
  // The device repeats the four command bytes, then sends the value at 0x24 and the checksum of
  // all five: 20 ^ 0D = 2D.
  EXPECT_EQ(reply, (Bytes{0x05, 0x00, 0x24, 0x01, 0x0D, 0x2D}));
  // Pending input is discarded once, before the probe goes out.
  const auto& trace = sim.Trace();
  ASSERT_EQ(Calls(Op::kPurge).size(), 1u);
  const auto purge = std::find_if(trace.begin(), trace.end(), [](const auto& e) { return e.op == Op::kPurge; });
  const auto write = std::find_if(trace.begin(), trace.end(), [](const auto& e) { return e.op == Op::kWrite; });
  // Both iterators point into the same trace, so the smaller one is the earlier call. Discarding
  // input after the write could throw away the start of the reply.
  EXPECT_LT(purge, write);
}

// What each probe met, as the link reports it to the probe routine: the
// outcome, and the progress value the attempt was announced with.
struct ProbeReport {
  std::int32_t outcome;
  // This is -1 when no progress had been reported before the probe.
  int announcedWith;

  friend bool operator==(const ProbeReport&, const ProbeReport&) = default;
  friend std::ostream& operator<<(std::ostream& out, const ProbeReport& r) {
    return out << "{outcome " << r.outcome << ", after progress " << r.announcedWith << "}";
  }
};

struct ProbeCase {
  const char* name;
  // Receives both ends: the device, to spoil its answers, and the simulated line, to make its
  // calls fail.
  std::function<void(sim::Device&, serial::SimulatedBackend&)> arrange;
  // The number of entries matters too, because the test compares the whole list and so notices an
  // attempt too many or too few.
  std::vector<std::int32_t> outcomes;  // attempt by attempt
  std::int32_t result;                 // of sAPI_OpenCommPort(kPort, 6)

  // GoogleTest prints the parameter through this; without it a failure would show the raw bytes of
  // the struct.
  friend void PrintTo(const ProbeCase& c, std::ostream* out) { *out << c.name; }
};

class ProbeReportTest : public EmulatedLinkFixture, public ::testing::WithParamInterface<ProbeCase> {
 protected:
  void SetUp() override {
    EmulatedLinkFixture::SetUp();
    // Set before the routine is registered, because OnProbe uses the pointer without checking it.
    // TearDown goes the other way round for the same reason.
    current_ = this;
    sAPI_SetProbeCallbackRoutine(&OnProbe);
  }
  void TearDown() override {
    sAPI_SetProbeCallbackRoutine(nullptr);
    current_ = nullptr;
  }

  std::vector<ProbeReport> reports;

 private:
  // The link takes a plain function pointer, so the routine is static and finds the running test
  // through current_.
  static void SAPI_CALL OnProbe(std::int32_t outcome) {
    // The last progress value reported so far belongs to the attempt now under way, since each
    // attempt is announced before it is made.
    const std::vector<int> progress = current_->notices.ProgressValues();
    current_->reports.push_back({outcome, progress.empty() ? -1 : progress.back()});
  }
  static inline ProbeReportTest* current_ = nullptr;
};

TEST_P(ProbeReportTest, EachAttemptReportsWhatCameBack) {
  const ProbeCase& c = GetParam();
  c.arrange(device, sim);
  EXPECT_EQ(sAPI_OpenCommPort(kPort, 6), c.result);
  std::vector<ProbeReport> expected;
  for (std::size_t i = 0; i < c.outcomes.size(); ++i) {
    // Attempt 0 is announced with 100, attempt 1 with 75, attempt 2 with 50 and attempt 3 with 25.
    expected.push_back({c.outcomes[i], 100 - 25 * static_cast<int>(i)});
  }
  EXPECT_EQ(reports, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProbeReportTest,
    ::testing::Values(
        ProbeCase{"Silence", [](sim::Device& d, serial::SimulatedBackend&) { d.faults().silent = true; },
                  {SAPI_PROBE_NO_BYTE, SAPI_PROBE_NO_BYTE, SAPI_PROBE_NO_BYTE, SAPI_PROBE_NO_BYTE}, 0},
        // Unanswered, then one byte of six, then six with a wrong checksum, then a good answer.
        ProbeCase{"EachKindThenTheInterface",
                  [](sim::Device& d, serial::SimulatedBackend&) {
                    d.faults().answerFromProbe = 2;
                    // These two faults count answers and not probes. The device first answers
                    // probe 2, so answer 1 is the one cut to a single byte, and answer 2, with the
                    // wrong checksum, belongs to probe 3.
                    d.faults().cutAnswer = 1;
                    d.faults().cutBytes = 5;
                    d.faults().badChecksumAnswer = 2;
                  },
                  {SAPI_PROBE_NO_BYTE, SAPI_PROBE_INCOMPLETE, SAPI_PROBE_BAD_CHECKSUM, SAPI_PROBE_ANSWERED}, 6},
        ProbeCase{"OneByteShort",
                  [](sim::Device& d, serial::SimulatedBackend&) { d.faults().cutAnswer = 1; },
                  {SAPI_PROBE_INCOMPLETE, SAPI_PROBE_ANSWERED}, 6},
        ProbeCase{"AProbeThatCannotGoOut",
                  [](sim::Device& d, serial::SimulatedBackend& line) {
                    d.faults().silent = true;
                    // One write is let through first, so the second probe fails. The search still
                    // goes on to the remaining two attempts.
                    line.FailNext(Op::kWrite, 5, 1);
                  },
                  {SAPI_PROBE_NO_BYTE, SAPI_PROBE_LINE_FAILED, SAPI_PROBE_NO_BYTE, SAPI_PROBE_NO_BYTE}, 0},
        ProbeCase{"AnAnswerThatCannotBeRead",
                  [](sim::Device&, serial::SimulatedBackend& line) { line.FailNext(Op::kRead, 5); },
                  {SAPI_PROBE_LINE_FAILED, SAPI_PROBE_ANSWERED}, 6}),
    [](const ::testing::TestParamInfo<ProbeCase>& info) { return std::string(info.param.name); });

TEST_F(ProbeReportTest, AProbeOfItsOwnReportsToo) {
  ASSERT_TRUE(OpenPort());
  // Opening the port has already reported its own probe.
  reports.clear();
  // The device counts its answers from the start, so the next one is the number so far plus one.
  device.faults().badChecksumAnswer = device.AnswersStarted() + 1;
  EXPECT_EQ(sAPI_InterfacePresent(), 0);
  EXPECT_EQ(sAPI_Error(), SAPI_ERROR_INTERFACE_NOT_DETECTED);
  EXPECT_EQ(sAPI_InterfacePresent(), 1);
  // Two calls gave two reports: a probe made this way is a single attempt, without the retries of
  // an open.
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].outcome, SAPI_PROBE_BAD_CHECKSUM);
  EXPECT_EQ(reports[1].outcome, SAPI_PROBE_ANSWERED);
}

// The probe reads the model code; the link keeps what it read for as long as
// it is what the device holds: until the port closes, a later probe fails or
// a write that covers 0x24 starts.
TEST_F(PortTest, TheProbedModelCodeLastsAsLongAsItHolds) {
  // A value other than the 0D seen in the other tests shows that the code is read from the device.
  device.memory().Set(0x24, 0x0A);
  EXPECT_EQ(sAPI_ProbedModelCode(), -1) << "no port open";
  ASSERT_TRUE(OpenPort());
  // Opening sends the probe and nothing more, so the model code costs no extra exchange.
  EXPECT_EQ(sim.WrittenBytes().size(), 1u);
  struct Step {
    const char* what;
    std::function<void()> action;
    std::int32_t code;
  };
  // The steps build on each other and must stay in this order. The write ending at 0x24 covers
  // 0x20 to 0x24 with zeros, which is why later probes read 0x00.
  const Step steps[] = {
      {"opened", [] {}, 0x0A},
      {"a write beside 0x24", [] { sAPI_Write_Memory(0x25, std::array<std::uint8_t, 2>{1, 2}.data(), 2); }, 0x0A},
      {"a write ending at 0x24", [] { sAPI_Write_Memory(0x20, std::array<std::uint8_t, 5>{}.data(), 5); }, -1},
      {"probed again", [] { EXPECT_EQ(sAPI_InterfacePresent(), 1); }, 0x00},
      {"a write that fails at 0x24", [this] {
         // With the device silent the write never takes effect and 0x24 keeps its 0x00. The link
         // drops its kept code all the same, because a failed write does not tell it what the
         // device now holds.
         device.faults().silent = true;
         EXPECT_EQ(sAPI_Write_Byte(0x24, 0x0D), 0);
         device.faults().silent = false;
       }, -1},
      {"probed after it", [] { EXPECT_EQ(sAPI_InterfacePresent(), 1); }, 0x00},
      {"a probe with a bad checksum", [this] {
         device.faults().badChecksumAnswer = device.AnswersStarted() + 1;
         EXPECT_EQ(sAPI_InterfacePresent(), 0);
       }, -1},
      {"probed once more", [] { EXPECT_EQ(sAPI_InterfacePresent(), 1); }, 0x00},
      {"closed", [] { sAPI_CloseCommPort(); }, -1},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.action();
    // Each step is judged by the kept code alone; -1 means there is none to rely on.
    EXPECT_EQ(sAPI_ProbedModelCode(), step.code);
  }
}

// A stray byte ahead of the probe's reply whose value keeps the shifted
// reply's checksum right: the interface counts as present, but the byte is
// no reading of 0x24.
TEST_F(PortTest, AShiftedProbeReplyIsNoModelCode) {
  ASSERT_TRUE(OpenPort());
  const std::uint8_t held = device.memory().At(0x24);
  // The six bytes read will be the stray one, 05, 00, 24, 01 and the held value, with the held
  // value standing where the checksum belongs. Solving for the stray byte gives held ^ 20, so a
  // held 0D needs 2D.
  const auto stray = static_cast<std::uint8_t>(held ^ 0x05 ^ 0x24 ^ 0x01);
  ASSERT_NE(stray, 0x05) << "the stray byte would read as the echo";
  sim.ClearTrace();
  const std::int64_t start = sim.NowNs();
  EXPECT_EQ(sAPI_InterfacePresent(), 1);
  // Measures on an ordinary probe how long it takes from the call to the end of the write, so that
  // the stray byte can be timed for the next one.
  const std::int64_t sent = Calls(Op::kWrite).front().endNs - start;
  EXPECT_EQ(sAPI_ProbedModelCode(), held);
  sim.AdvanceTo(sim.NowNs() + Ms(100));
  // The byte has to fall between the end of the write and the reply. Any earlier, it could be
  // discarded with the pending input before the probe goes out.
  sim.InjectInput(kPort, sim.NowNs() + sent + Ms(1), {stray});
  // A correct checksum over six bytes is enough for presence. The model code also needs the echoed
  // command in its place, and here that is shifted by one byte.
  EXPECT_EQ(sAPI_InterfacePresent(), 1);
  EXPECT_EQ(sAPI_ProbedModelCode(), -1);
}

}  // namespace
}  // namespace tidewren::testing
