// The dive download against the emulated dive computer, in virtual time:
// requests on the line, status texts, progress, the records against what the
// emulator says a host decodes, appending, failures and what they keep.
#include <algorithm>
#include <cerrno>

#include "divedata/dive_list.h"
#include "divedata_fixture.h"
#include "sim/dive_log.h"
#include "divedata/dive_state.h"
#include "link/memory.h"
#include "link/notify.h"

namespace tidewren::testing {
namespace {


// The third byte of each request is the XOR of the first two: 0x08 ^ 0xA5 = 0xAD and 0x09 ^ 0xA5 =
// 0xAC. The first request starts a download at the first dive, the next one asks for each dive
// after it, and the request past the last dive finds the end. A complete download of n dives
// therefore writes n + 1 requests, which the tests below count.
const Bytes kFirstRequest{0x08, 0xA5, 0xAD};
const Bytes kNextRequest{0x09, 0xA5, 0xAC};

// A dive of exactly `size` bytes on the wire, no 0x80 in its profile.
sim::Dive DiveOfSize(std::size_t size) {
  sim::Dive dive;
  for (std::size_t i = 0; i < 14; ++i) dive.decoded.header[i] = static_cast<std::uint8_t>(0xA0 + i);
  // A 0x80 inside the header must not be taken for the marker that separates profile and trailer.
  dive.decoded.header[5] = 0x80;
  dive.decoded.trailer = {0x01, 0x02, 0x03, 0x04};
  // The other 19 bytes are the header (14), the marker (1) and the trailer (4), so size must be at
  // least 19 or the subtraction wraps. A size of 69 leaves a profile of 50.
  dive.decoded.profile.resize(size - 19);
  for (std::size_t i = 0; i < dive.decoded.profile.size(); ++i) {
    // The values run from 0x10 to 0x6F and then repeat, which keeps the marker value out of the
    // profile.
    dive.decoded.profile[i] = static_cast<std::uint8_t>(0x10 + i % 0x60);
  }
  return dive;
}

// An empty log is a success, not an error: the first answer already ends the dives, and the record
// allocated for it never reaches the list.
TEST(DiveDownload, AComputerWithoutDivesAddsNothing) {
  EmulatedBench b;
  ASSERT_TRUE(b.Connect());
  EXPECT_EQ(sAPI_DownloadDives(&b.data), 1);
  EXPECT_EQ(b.sim.WrittenBytes(), (std::vector<Bytes>{kFirstRequest}));
  EXPECT_EQ(b.notices.StatusTexts(), (std::vector<std::string>{"No Dives"}));
  EXPECT_EQ(b.data.DiveList, nullptr);
  EXPECT_EQ(b.data.DiveCount, 0);
  EXPECT_EQ(divedata::Dives().EndOfDives, 1);
  EXPECT_EQ(sAPI_Error(), SAPI_ERROR_NONE);
}

TEST(DiveDownload, OneDiveTakesBothRequestsEachAfterItsPause) {
  const sim::DiveLog log = sim::GenerateDiveLog(11, 1);
  EmulatedBench b;
  ASSERT_TRUE(b.Connect(sim::Memory(), log));
  EXPECT_EQ(sAPI_DownloadDives(&b.data), 1);

  EXPECT_EQ(b.sim.WrittenBytes(), (std::vector<Bytes>{kFirstRequest, kNextRequest}));
  EXPECT_EQ(b.notices.StatusTexts(), (std::vector<std::string>{"Download Complete"}));
  EXPECT_EQ(b.data.DiveCount, 1);
  EXPECT_EQ(DecodedList(b.data), sim::ExpectedDecoding(log));
  EXPECT_EQ(sAPI_Error(), SAPI_ERROR_NONE);
  // Each request goes out 600 ms after the exchange before it ended.
  const auto& trace = b.sim.Trace();
  for (std::size_t i = 0; i < trace.size(); ++i) {
    if (trace[i].op != Op::kWrite) continue;
    // Stepping size - i back from the end starts the reverse search at entry i - 1, so it finds
    // the nearest pause before this write.
    const auto pause = std::find_if(trace.rbegin() + static_cast<std::ptrdiff_t>(trace.size() - i),
                                    trace.rend(), [](const auto& e) { return e.op == Op::kPause; });
    ASSERT_NE(pause, trace.rend());
    EXPECT_EQ(pause->pauseMs, 600);
  }
}

TEST(DiveDownload, ADiveIn32And32And5BytesIsOneDiveWithThreeProgressSteps) {
  const sim::DiveLog log = {DiveOfSize(69)};
  EmulatedBench b;
  ASSERT_TRUE(b.Connect(sim::Memory(), log));
  link::AdvanceProgress(40000 + 320);  // a plan of 320 units: each step of 32 shows as 10 %
  // Drops whatever setting up the plan reported, so that only the download's own steps are
  // compared.
  b.notices.Clear();
  AllocationWatch heap;

  EXPECT_EQ(sAPI_DownloadDives(&b.data), 1);
  // Progress counts a full 32 units per packet, even for the last one with 5 bytes; counting bytes
  // would end at 69 of 320, about 21 %, instead of 30.
  EXPECT_EQ(b.notices.ProgressValues(), (std::vector<int>{10, 20, 30}));
  EXPECT_EQ(b.data.DiveCount, 1);
  EXPECT_EQ(DecodedList(b.data), sim::ExpectedDecoding(log));
  // The record, its profile buffer (69 - 14 bytes), the record for the end.
  EXPECT_EQ(heap.sizes(), (std::vector<std::size_t>{sizeof(DiveRecord), 55, sizeof(DiveRecord)}));
}

TEST(DiveDownload, RecordsHoldWhatTheEmulatorSaysAHostDecodes) {
  const sim::DiveLog log = sim::GenerateDiveLog(2024, 7);
  const auto expected = sim::ExpectedDecoding(log);
  // Guards the test's own input: without such a dive, a decoder that splits at a header byte would
  // pass unnoticed.
  ASSERT_TRUE(std::any_of(expected.begin(), expected.end(), [](const sim::DecodedDive& d) {
    return std::find(d.header.begin(), d.header.end(), 0x80) != d.header.end();
  })) << "the log must hold a 0x80 inside a header";
  EmulatedBench b;
  ASSERT_TRUE(b.Connect(sim::Memory(), log));

  EXPECT_EQ(sAPI_DownloadDives(&b.data), 1);
  EXPECT_EQ(b.data.DiveCount, 7);
  EXPECT_EQ(DecodedList(b.data), expected);
  // Seven requests bring a dive each and the eighth finds the end.
  EXPECT_EQ(b.sim.WrittenBytes().size(), 8u);
}

// The second download starts again at the first dive and adds the same three behind the old ones.
// The head of the list stays where it was, and DiveCount becomes 6, the length of the whole list
// rather than the number just loaded.
TEST(DiveDownload, ASecondDownloadAppendsAndCountsTheWholeList) {
  const sim::DiveLog log = sim::GenerateDiveLog(5, 3);
  EmulatedBench b;
  ASSERT_TRUE(b.Connect(sim::Memory(), log));
  ASSERT_EQ(sAPI_DownloadDives(&b.data), 1);
  const DiveRecord* first = b.data.DiveList;
  ASSERT_EQ(sAPI_DownloadDives(&b.data), 1);

  EXPECT_EQ(b.data.DiveList, first);
  EXPECT_EQ(b.data.DiveCount, 6);
  const auto once = sim::ExpectedDecoding(log);
  auto expected = once;
  expected.insert(expected.end(), once.begin(), once.end());
  EXPECT_EQ(DecodedList(b.data), expected);
}

TEST(DiveDownload, AFailureInTheThirdDiveKeepsTheTwoBeforeAndTheOldCount) {
  const sim::DiveLog log = sim::GenerateDiveLog(9, 4);
  EmulatedBench b;
  ASSERT_TRUE(b.Connect(sim::Memory(), log));
  // Set after Connect; the first two dives arrive whole and the device falls silent during the
  // third.
  b.device.faults().silentInDive = 3;
  // A dive the caller already holds.
  DiveRecord* held = divedata::NewDiveRecord();
  divedata::AppendDive(&b.data, held);
  b.data.DiveCount = 1;

  EXPECT_EQ(sAPI_DownloadDives(&b.data), 0);
  EXPECT_EQ(sAPI_Error(), SAPI_ERROR_DEVICE_TIMED_OUT);
  EXPECT_EQ(b.notices.StatusTexts(), (std::vector<std::string>{"Device Timed Out"}));
  // DiveCount is brought up to date only when a download succeeds. After a failure it still says 1
  // while the list holds three records, so the list has to be walked to find the two new dives.
  EXPECT_EQ(b.data.DiveCount, 1);
  const auto records = Records(b.data);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0], held);
  const auto expected = sim::ExpectedDecoding(log);
  EXPECT_EQ(DecodedOf(*records[1]), expected[0]);
  EXPECT_EQ(DecodedOf(*records[2]), expected[1]);
}

// Stops the download once the third dive request has gone out, as a
// program's signal handler would.
const LinkBench* g_stopAfterThirdRequest = nullptr;
// The callback receives no context pointer, so the bench is reached through the global. It runs on
// progress reports, which means the stop arrives while the third dive is being received, not
// between two requests.
void SAPI_CALL StopAfterThirdRequest(std::int32_t) {
  if (g_stopAfterThirdRequest != nullptr && g_stopAfterThirdRequest->sim.WrittenBytes().size() >= 3) {
    sAPI_SetStopRequest(1);
  }
}

TEST(DiveDownload, AStopRequestEndsTheDownloadAtOnceKeepingTheDivesBefore) {
  const sim::DiveLog log = sim::GenerateDiveLog(9, 4);
  EmulatedBench b;
  ASSERT_TRUE(b.Connect(sim::Memory(), log));
  g_stopAfterThirdRequest = &b;
  sAPI_SetProgressCallbackRoutine(&StopAfterThirdRequest);

  EXPECT_EQ(sAPI_DownloadDives(&b.data), 0);
  // The callback stays registered, so clearing the pointer makes it inert for the reads below and
  // keeps it from using the bench after this test has ended.
  g_stopAfterThirdRequest = nullptr;
  EXPECT_EQ(sAPI_Error(), SAPI_ERROR_READ);
  EXPECT_EQ(sAPI_ExtendedError(), static_cast<std::uint32_t>(EINTR));
  const auto expected = sim::ExpectedDecoding(log);
  const auto records = Records(b.data);
  ASSERT_EQ(records.size(), 2u) << "the two dives before the stop are kept";
  EXPECT_EQ(DecodedOf(*records[0]), expected[0]);
  EXPECT_EQ(DecodedOf(*records[1]), expected[1]);

  // Nothing waits while the request stands: the next read fails at once.
  const std::int64_t before = b.sim.NowNs();
  // The clock is virtual, so an unchanged time proves that the call returned without any wait or
  // pause.
  EXPECT_EQ(sAPI_Read_Byte(0x24), 0);
  EXPECT_EQ(b.sim.NowNs(), before);
  EXPECT_EQ(std::count_if(b.sim.Trace().begin(), b.sim.Trace().end(),
                          [](const serial::TraceEntry& e) { return e.op == Op::kWrite && e.ok; }),
            3)
      << "the read command never went out";

  // Withdrawn, the port still held works as before.
  sAPI_SetStopRequest(0);
  // Three seconds pass before the port is used again, so this shows recovery after a quiet spell,
  // not an immediate retry.
  b.sim.AdvanceTo(b.sim.NowNs() + serial::Ms(3000));
  EXPECT_EQ(sAPI_Read_Byte(0x24), 0x0D);
  EXPECT_EQ(sAPI_Error(), SAPI_ERROR_NONE);
}

TEST(DiveDownload, AFailedFirstRequestLeavesTheListAlone) {
  const struct {
    const char* what;
    // Only the checksum fault needs the number of the coming answer; the other two ignore it.
    void (*fault)(sim::Faults&, int nextAnswer);
    std::int32_t code;
    const char* status;
  } cases[] = {
      {"bad checksum", [](sim::Faults& f, int next) { f.badChecksumAnswer = next; }, SAPI_ERROR_CHECKSUM, "Checksum Error"},
      {"silent", [](sim::Faults& f, int) { f.silent = true; }, SAPI_ERROR_DEVICE_TIMED_OUT, "Device Timed Out"},
      {"oversized packet", [](sim::Faults& f, int) { f.oversizeDive = 1; }, SAPI_ERROR_BUFFER_OVERRUN, "Buffer Overrun"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EmulatedBench b;
    ASSERT_TRUE(b.Connect(sim::Memory(), sim::GenerateDiveLog(3, 2)));
    // The fault is set only after Connect, so that opening the port succeeds and the dive request
    // is the first exchange to meet it.
    c.fault(b.device.faults(), b.NextAnswer());

    EXPECT_EQ(sAPI_DownloadDives(&b.data), 0);
    EXPECT_EQ(sAPI_Error(), c.code);
    EXPECT_EQ(b.notices.StatusTexts(), (std::vector<std::string>{c.status}));
    EXPECT_EQ(b.data.DiveList, nullptr);
    EXPECT_EQ(b.data.DiveCount, 0);
    // A failed request is not repeated.
    EXPECT_EQ(b.sim.WrittenBytes(), (std::vector<Bytes>{kFirstRequest}));
  }
}

// The download does not restore the caller's setting: access is switched on beforehand and must
// read 0 after success and failure alike, so a caller who needs it has to switch it on again.
TEST(DiveDownload, ExtendedAddressAccessIsOffAfterwardsWhateverItWasAndHowever) {
  for (bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "failed download" : "good download");
    EmulatedBench b;
    ASSERT_TRUE(b.Connect(sim::Memory(), sim::GenerateDiveLog(1, 2)));
    if (fails) b.device.faults().silent = true;
    sAPI_SetExtendedAddressAccess(1);
    EXPECT_EQ(sAPI_DownloadDives(&b.data), fails ? 0 : 1);
    EXPECT_EQ(link::Memory().ExtendedAddressAccess, 0);
  }
}

// The record is allocated before its request goes out and the profile only after the dive has
// arrived. Failing allocation 3 therefore stops after one request, and failing allocation 4 after
// two. Both kinds raise the same error, but only a missing profile also sends a status text. A
// record whose profile failed is not appended, so one dive is kept in either case.
TEST(DiveDownload, NoMemoryStopsTheDownloadAndKeepsWhatWasAppended) {
  const struct {
    const char* what;
    int failingAllocation;  // record 1, profile 1, record 2, profile 2, ...
    std::vector<std::string> statuses;
    std::size_t kept;
    std::size_t requests;
  } cases[] = {
      {"first record", 1, {}, 0, 0},
      {"first profile", 2, {"Can't Get Memory"}, 0, 1},
      {"second record", 3, {}, 1, 1},
      {"second profile", 4, {"Can't Get Memory"}, 1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EmulatedBench b;
    ASSERT_TRUE(b.Connect(sim::Memory(), sim::GenerateDiveLog(4, 3)));
    sAPI_SetExtendedAddressAccess(1);
    // Created after Connect, so allocation 1 is the download's first record.
    AllocationWatch heap;
    heap.FailAllocation(c.failingAllocation);

    EXPECT_EQ(sAPI_DownloadDives(&b.data), 0);
    EXPECT_EQ(sAPI_Error(), SAPI_ERROR_CANT_GET_MEMORY);
    EXPECT_EQ(b.notices.StatusTexts(), c.statuses);
    EXPECT_EQ(Records(b.data).size(), c.kept);
    EXPECT_EQ(b.data.DiveCount, 0);
    EXPECT_EQ(b.sim.WrittenBytes().size(), c.requests);
    EXPECT_EQ(link::Memory().ExtendedAddressAccess, 0);
  }
}

}  // namespace
}  // namespace tidewren::testing
