// The computer-data record against the emulated dive computer: which memory
// lands where, the words' byte order, round trips, the extended forms and
// their flag, the progress plans, and what failures leave behind.
#include <algorithm>
#include <cstring>
#include <functional>
#include <set>

#include "divedata/dive_list.h"
#include "divedata_fixture.h"
#include "divedata/dive_state.h"
#include "link/memory.h"

namespace tidewren::testing {
namespace {


constexpr std::uint8_t kUntouched = 0xEE;
constexpr std::size_t kPointerExtra = sizeof(void*) - 4;
const std::set<int> kWords = {30, 32, 34, 92, 94, 102, 104};

// Where memory address a lives in the record: a + 6 up to 82, a + 7 up to
// 91, a + 8 up to 112 (plus what a wider DiveList pointer adds).
std::size_t Offset(int a) { return static_cast<std::size_t>(a <= 82 ? a + 6 : a <= 91 ? a + 7 : a + 8) + kPointerExtra; }

std::uint8_t RecordByte(const ComputerData& data, std::size_t offset) {
  return reinterpret_cast<const std::uint8_t*>(&data)[offset];
}

// The memory byte that a download puts at address a's place: the words' two
// bytes change places.
int SourceAddress(int a) {
  if (kWords.count(a) != 0) return a + 1;
  if (kWords.count(a - 1) != 0) return a - 1;
  return a;
}

void FillUntouched(ComputerData& data) {
  std::memset(&data, kUntouched, sizeof data);
  data.DiveList = nullptr;
  data.DiveCount = 0;
}

// The first four bytes of each command on the line: 05/06 AH AL count, or 07 A5 A2.
std::vector<Bytes> Commands(const LinkBench& b) {
  std::vector<Bytes> out;
  for (const Bytes& w : b.sim.WrittenBytes()) out.emplace_back(w.begin(), w.begin() + std::min<std::size_t>(4, w.size()));
  return out;
}

std::vector<Bytes> Reads(std::initializer_list<std::pair<int, int>> blocks) {
  std::vector<Bytes> out;
  for (auto [address, count] : blocks) {
    out.push_back({0x05, 0x00, static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(count)});
  }
  return out;
}

std::vector<Bytes> Writes(std::initializer_list<std::pair<int, int>> blocks) {
  std::vector<Bytes> out;
  for (auto [address, count] : blocks) {
    out.push_back({0x07, 0xA5, 0xA2});
    out.push_back({0x06, 0x00, static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(count)});
  }
  return out;
}

const auto kPlainReads = Reads({{30, 14}, {44, 32}, {83, 30}});
const auto kExtendedReads = Reads({{0, 30}, {74, 9}, {106, 6}, {30, 14}, {44, 32}, {83, 30}});

// The addresses that the plain forms transfer (blocks B, C, E) and that the
// extended forms add (A, D, F).
bool InPlainBlocks(int a) { return (a >= 30 && a <= 75) || (a >= 83 && a <= 112); }
bool InAnyBlock(int a) { return a >= 0 && a <= 112; }

struct Download {
  const char* name;
  std::int32_t(SAPI_CALL* run)(ComputerData*);
  bool (*transfers)(int address);
  std::vector<Bytes> reads;
};

const Download kDownloads[] = {
    {"plain", sAPI_DownloadComputerData, InPlainBlocks, kPlainReads},
    {"no profile", sAPI_DownloadComputerDataNoProfile, InPlainBlocks, kPlainReads},
    {"extended", sAPI_DownloadComputerDataEX, InAnyBlock, kExtendedReads},
};

TEST(ComputerData, DownloadPutsEachAddressInItsPlaceWithWordsLeastSignificantFirst) {
  for (const Download& d : kDownloads) {
    SCOPED_TRACE(d.name);
    EmulatedBench b;
    sim::Memory memory = sim::Memory::Generated(77);
    memory.Set(30, 0x12);
    memory.Set(31, 0x34);
    ASSERT_TRUE(b.Connect(memory));
    FillUntouched(b.data);

    ASSERT_EQ(d.run(&b.data), 1);
    EXPECT_EQ(sAPI_Error(), SAPI_ERROR_NONE);
    EXPECT_EQ(Commands(b), d.reads);
    EXPECT_EQ(RecordByte(b.data, Offset(30)), 0x34);
    EXPECT_EQ(RecordByte(b.data, Offset(31)), 0x12);
    for (int a = 0; a <= 112; ++a) {
      const std::uint8_t expected = d.transfers(a) ? memory.At(static_cast<std::uint16_t>(SourceAddress(a))) : kUntouched;
      EXPECT_EQ(RecordByte(b.data, Offset(a)), expected) << "address " << a;
    }
    EXPECT_EQ(b.data.Padding89, kUntouched);
    EXPECT_EQ(b.data.Padding99, kUntouched);
    for (std::size_t o = Offset(112) + 1; o < sizeof(ComputerData); ++o) {
      EXPECT_EQ(RecordByte(b.data, o), kUntouched) << "offset " << o << " past the image";
    }
  }
}

struct Upload {
  const char* name;
  std::int32_t(SAPI_CALL* download)(ComputerData*);
  std::int32_t(SAPI_CALL* upload)(ComputerData*);
  bool (*transfers)(int address);
  std::vector<Bytes> writes;
};

TEST(ComputerData, AnUploadWritesBackExactlyWhatTheDownloadRead) {
  const Upload uploads[] = {
      {"plain", sAPI_DownloadComputerData, sAPI_UploadComputerData, InPlainBlocks,
       Writes({{30, 14}, {44, 32}, {83, 30}})},
      {"extended", sAPI_DownloadComputerDataEX, sAPI_UploadComputerDataEX, InAnyBlock,
       Writes({{0, 30}, {74, 9}, {106, 6}, {30, 14}, {44, 32}, {83, 30}})},
  };
  for (const Upload& u : uploads) {
    SCOPED_TRACE(u.name);
    EmulatedBench b;
    const sim::Memory read = sim::Memory::Generated(101);
    ASSERT_TRUE(b.Connect(read));
    FillUntouched(b.data);
    ASSERT_EQ(u.download(&b.data), 1);

    // Other contents everywhere, so that every byte written shows where it went.
    const sim::Memory other = sim::Memory::Generated(202);
    for (int a = 0; a < 0x200; ++a) b.device.memory().Set(static_cast<std::uint16_t>(a), other.At(static_cast<std::uint16_t>(a)));
    ComputerData before;
    std::memcpy(&before, &b.data, sizeof before);
    b.sim.ClearTrace();

    ASSERT_EQ(u.upload(&b.data), 1);
    EXPECT_EQ(sAPI_Error(), SAPI_ERROR_NONE);
    EXPECT_EQ(Commands(b), u.writes);
    for (int a = 0; a < 0x200; ++a) {
      const bool uploaded = u.transfers(a);
      EXPECT_EQ(b.device.memory().At(static_cast<std::uint16_t>(a)), (uploaded ? read : other).At(static_cast<std::uint16_t>(a)))
          << "address " << a;
    }
    EXPECT_EQ(std::memcmp(&before, &b.data, sizeof before), 0) << "the upload changed the record";

    // A second upload of the same record sends the same bytes.
    const auto first = b.sim.WrittenBytes();
    b.sim.ClearTrace();
    ASSERT_EQ(u.upload(&b.data), 1);
    EXPECT_EQ(b.sim.WrittenBytes(), first);
  }
}

TEST(ComputerData, TheExtendedFormsReachAddressZeroAndPutTheFlagBack) {
  const struct {
    const char* name;
    std::int32_t(SAPI_CALL* run)(ComputerData*);
    Bytes addressZero;           // the command of block A
    std::size_t sentBeforeFailure;  // commands on the line when block A's first answer is bad
  } forms[] = {
      {"download", sAPI_DownloadComputerDataEX, {0x05, 0x00, 0x00, 0x1E}, 1},
      {"upload", sAPI_UploadComputerDataEX, {0x06, 0x00, 0x00, 0x1E}, 1},
  };
  for (const auto& form : forms) {
    for (std::int32_t flag : {0, 1}) {
      for (bool blockAFails : {false, true}) {
        SCOPED_TRACE(std::string(form.name) + " flag " + std::to_string(flag) + (blockAFails ? " failing" : ""));
        EmulatedBench b;
        ASSERT_TRUE(b.Connect(sim::Memory::Generated(5)));
        sAPI_SetExtendedAddressAccess(flag);
        if (blockAFails) b.device.faults().badChecksumAnswer = b.NextAnswer();

        EXPECT_EQ(form.run(&b.data), blockAFails ? 0 : 1);
        EXPECT_EQ(link::Memory().ExtendedAddressAccess, flag);
        const auto commands = Commands(b);
        if (blockAFails) {
          EXPECT_EQ(sAPI_Error(), SAPI_ERROR_CHECKSUM);
          EXPECT_EQ(commands.size(), form.sentBeforeFailure);
        } else {
          EXPECT_NE(std::find(commands.begin(), commands.end(), form.addressZero), commands.end());
        }
      }
    }
  }
}

TEST(ComputerData, EachTransferReportsItsPlanAndSteps) {
  const struct {
    const char* name;
    std::int32_t(SAPI_CALL* run)(ComputerData*);
    std::vector<int> progress;
  } cases[] = {
      {"download", sAPI_DownloadComputerData, {0, 1, 2, 2, 2}},
      {"download without profile", sAPI_DownloadComputerDataNoProfile, {0, 100, 100, 100, 100}},
      {"extended download", sAPI_DownloadComputerDataEX, {0, 0, 0, 0, 0, 1, 2, 2, 2}},
      {"upload", sAPI_UploadComputerData, {0, 18, 60, 100}},
      {"extended upload", sAPI_UploadComputerDataEX, {0, 24, 32, 37, 48, 75, 100}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EmulatedBench b;
    ASSERT_TRUE(b.Connect(sim::Memory::Generated(8)));
    EXPECT_EQ(c.run(&b.data), 1);
    EXPECT_EQ(b.notices.ProgressValues(), c.progress);
  }
}

// Progress routine that records the exclude-profile flag at each step.
std::vector<std::int32_t>& FlagsSeen() {
  static std::vector<std::int32_t> seen;
  return seen;
}
void SAPI_CALL RecordFlag(std::int32_t) { FlagsSeen().push_back(divedata::Dives().ExcludeProfileData); }

TEST(ComputerData, TheExcludeProfileFlagIsSetOnlyWhileTheDownloadWithoutProfileRuns) {
  EmulatedBench b;
  ASSERT_TRUE(b.Connect(sim::Memory::Generated(8)));
  EXPECT_EQ(sAPI_SetExcludeProfileData(5), 5);
  EXPECT_EQ(divedata::Dives().ExcludeProfileData, 5);
  ASSERT_EQ(sAPI_DownloadComputerData(&b.data), 1);
  EXPECT_EQ(Commands(b), kPlainReads) << "the flag changes no transfer";

  FlagsSeen().clear();
  sAPI_SetProgressCallbackRoutine(&RecordFlag);
  ASSERT_EQ(sAPI_DownloadComputerDataNoProfile(&b.data), 1);
  EXPECT_EQ(FlagsSeen(), (std::vector<std::int32_t>{5, 1, 1, 1, 1})) << "set after the plan opens";
  EXPECT_EQ(divedata::Dives().ExcludeProfileData, 0);
}

// A record that holds two dives of the caller's.
void HoldTwoDives(ComputerData& data) {
  divedata::AppendDive(&data, divedata::NewDiveRecord());
  divedata::AppendDive(&data, divedata::NewDiveRecord());
  data.DiveCount = 2;
}

TEST(ComputerData, ASuccessfulDownloadReleasesTheDiveList) {
  EmulatedBench b;
  ASSERT_TRUE(b.Connect(sim::Memory::Generated(8)));
  HoldTwoDives(b.data);
  ASSERT_EQ(sAPI_DownloadComputerData(&b.data), 1);
  EXPECT_EQ(b.data.DiveList, nullptr);
  EXPECT_EQ(b.data.DiveCount, 0);
}

TEST(ComputerData, AFailedDownloadKeepsTheDivesAndTheBlocksBeforeTheFailureAsRead) {
  const struct {
    const char* block;
    int failingAnswer;  // 0 = block B's read
    std::vector<int> progress;
    int copiedUpTo;  // addresses 30..copiedUpTo were copied, words not yet turned
  } cases[] = {
      {"B", 0, {0, 1, 2}, 29},
      {"C", 1, {0, 1, 2}, 43},
      {"E", 2, {0, 1, 2, 2, 2}, 75},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.block);
    EmulatedBench b;
    const sim::Memory memory = sim::Memory::Generated(31);
    ASSERT_TRUE(b.Connect(memory));
    FillUntouched(b.data);
    HoldTwoDives(b.data);
    const DiveRecord* dives = b.data.DiveList;
    b.device.faults().badChecksumAnswer = b.NextAnswer(c.failingAnswer);

    EXPECT_EQ(sAPI_DownloadComputerData(&b.data), 0);
    EXPECT_EQ(sAPI_Error(), SAPI_ERROR_CHECKSUM);
    EXPECT_EQ(b.notices.ProgressValues(), c.progress);
    EXPECT_EQ(b.data.DiveList, dives);
    EXPECT_EQ(b.data.DiveCount, 2);
    for (int a = 30; a <= 112; ++a) {
      const std::uint8_t expected = a <= c.copiedUpTo ? memory.At(static_cast<std::uint16_t>(a)) : kUntouched;
      EXPECT_EQ(RecordByte(b.data, Offset(a)), expected) << "address " << a;
    }
  }
}

TEST(ComputerData, AFailedUploadLeavesTheRecordAsItWas) {
  EmulatedBench b;
  const sim::Memory memory = sim::Memory::Generated(12);
  ASSERT_TRUE(b.Connect(memory));
  for (std::size_t i = 0; i < sizeof b.data.Memory44To75; ++i) b.data.Memory44To75[i] = static_cast<std::uint8_t>(i);
  b.data.Word30 = 0x1234;
  b.data.Padding89 = 0x5A;
  ComputerData before;
  std::memcpy(&before, &b.data, sizeof before);
  b.device.faults().badChecksumAnswer = b.NextAnswer(2);  // block C's write enable

  EXPECT_EQ(sAPI_UploadComputerData(&b.data), 0);
  EXPECT_EQ(sAPI_Error(), SAPI_ERROR_CHECKSUM);
  EXPECT_EQ(std::memcmp(&before, &b.data, sizeof before), 0);
  EXPECT_EQ(b.notices.ProgressValues(), (std::vector<int>{0, 18, 60}));
  // Block B went out, most significant byte first; block C did not.
  EXPECT_EQ(b.device.memory().At(30), 0x12);
  EXPECT_EQ(b.device.memory().At(31), 0x34);
  EXPECT_EQ(b.device.memory().At(44), memory.At(44));
}

// The indexes, among a transfer's changes of the line settings, of those that
// turn the line to receive the reply that ends a block: the last turn after
// each command but a write-enable (07), whose block goes on with its write.
std::vector<int> LastReceiveTurns(const std::vector<serial::TraceEntry>& trace) {
  std::vector<int> turns;
  int settings = -1;
  int candidate = -1;
  std::uint8_t command = 0;
  const auto close = [&] {
    if (candidate >= 0 && command != 0x07) turns.push_back(candidate);
    candidate = -1;
  };
  for (const serial::TraceEntry& e : trace) {
    if (e.op == Op::kSetSettings) {
      ++settings;
      if (e.settings.fRtsControl == serial::kRtsDisable) candidate = settings;
    }
    if (e.op == Op::kWrite && !e.bytes.empty()) {
      close();
      command = e.bytes[0];
    }
  }
  close();
  return turns;
}

// A block whose reply came while the line could not be turned to receive
// (SAPI_ERROR_SYSTEM left set as the bytes came) is no block done: the
// transfer stops there with that error, whichever block it is.
TEST(ComputerData, ABlockWhoseLineCouldNotBeTurnedIsNotDone) {
  const struct {
    const char* name;
    std::int32_t (*transfer)(ComputerData*);
  } transfers[] = {
      {"download", sAPI_DownloadComputerData},
      {"upload", sAPI_UploadComputerData},
  };
  for (const auto& t : transfers) {
    SCOPED_TRACE(t.name);
    std::vector<int> turns;
    {
      EmulatedBench clean;
      ASSERT_TRUE(clean.Connect(sim::Memory::Generated(5)));
      ASSERT_EQ(t.transfer(&clean.data), 1);
      turns = LastReceiveTurns(clean.sim.Trace());
    }
    ASSERT_EQ(turns.size(), 3u) << "blocks B, C and E";
    for (std::size_t block = 0; block < turns.size(); ++block) {
      SCOPED_TRACE("block " + std::to_string(block));
      EmulatedBench b;
      ASSERT_TRUE(b.Connect(sim::Memory::Generated(5)));
      b.sim.FailNext(Op::kSetSettings, 5, turns[block]);
      EXPECT_EQ(t.transfer(&b.data), 0);
      EXPECT_EQ(sAPI_Error(), SAPI_ERROR_SYSTEM);
      EXPECT_EQ(sAPI_ExtendedError(), 5u);
    }
  }
}

}  // namespace
}  // namespace tidewren::testing
