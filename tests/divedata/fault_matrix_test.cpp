// Every operation of the link against every misbehaviour of the device, at
// every answer the operation meets, in virtual time. An operation may fail,
// but one that reports success must have exactly the right result: the bytes
// the memory holds, the memory holding what was written, the dives the log
// holds. Whatever it kept of a failed dive download is a true first part.
#include <algorithm>
#include <cstring>
#include <functional>

#include "divedata/record_image.h"
#include "divedata_fixture.h"
#include "sim/dive_log.h"

namespace tidewren::testing {
namespace {

sim::Memory TestMemory() {
  sim::Memory memory;
  for (int a = 0; a < 0x100; ++a) memory.Set(static_cast<std::uint16_t>(a), static_cast<std::uint8_t>(a * 29 + 7));
  memory.Set(0x24, 0x0D);
  return memory;
}

const sim::DiveLog& Log() {
  static const sim::DiveLog log = sim::GenerateDiveLog(5, 3);
  return log;
}

// The bench of one run: the emulated dive computer with the test memory and
// log at the far end of the port.
class MatrixBench : public LinkBench {
 public:
  MatrixBench() {
    device = sim::Device(TestMemory(), Log());
    AddDevicePort();
  }
  bool Open() { return sAPI_OpenCommPort(kPort, 6) == 6; }
};

// A download of the computer data on a clean line: what a right one holds.
ComputerData CleanRecord(bool extended) {
  MatrixBench b;
  EXPECT_TRUE(b.Open());
  ComputerData record{};
  EXPECT_EQ(extended ? sAPI_DownloadComputerDataEX(&record) : sAPI_DownloadComputerData(&record), 1);
  return record;
}

bool SameRecord(const ComputerData& a, const ComputerData& b) {
  ComputerData x = a, y = b;
  x.DiveList = y.DiveList = nullptr;
  x.DiveCount = y.DiveCount = 0;
  return std::memcmp(&x, &y, sizeof x) == 0;
}

// One operation: it runs on an open port and says whether what it reported
// as done is right (true for a failure, which is allowed).
struct Operation {
  const char* name;
  std::function<void(MatrixBench&, std::string& wrong)> run;
  bool dives = false;
};

const Bytes kWritten{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC};

// Right records, downloaded on a clean line before any run (a bench of its
// own would take the link away from the run's bench).
struct CleanRecords {
  ComputerData plain = CleanRecord(false);
  ComputerData extended = CleanRecord(true);
};

std::vector<Operation> Operations(const CleanRecords& clean) {
  return {
      {"read",
       [](MatrixBench& b, std::string& wrong) {
         std::uint8_t got[16] = {};
         if (sAPI_Read_Memory(0x40, got, 16) != 16) return;
         for (int i = 0; i < 16; ++i) {
           if (got[i] != b.device.memory().At(static_cast<std::uint16_t>(0x40 + i))) wrong = "a wrong byte read";
         }
       }},
      {"write",
       [](MatrixBench& b, std::string& wrong) {
         if (sAPI_Write_Memory(0x40, kWritten.data(), static_cast<std::int32_t>(kWritten.size())) != 1) return;
         for (std::size_t i = 0; i < kWritten.size(); ++i) {
           if (b.device.memory().At(static_cast<std::uint16_t>(0x40 + i)) != kWritten[i]) wrong = "a byte not stored";
         }
       }},
      {"computer data",
       [&clean](MatrixBench&, std::string& wrong) {
         ComputerData record{};
         if (sAPI_DownloadComputerData(&record) != 1) return;
         if (!SameRecord(record, clean.plain)) wrong = "a wrong record";
       }},
      {"computer data EX",
       [&clean](MatrixBench&, std::string& wrong) {
         ComputerData record{};
         if (sAPI_DownloadComputerDataEX(&record) != 1) return;
         if (!SameRecord(record, clean.extended)) wrong = "a wrong record";
       }},
      {"upload",
       [&clean](MatrixBench& b, std::string& wrong) {
         ComputerData record = clean.plain;
         // New values for the whole record: the download's bytes, each turned over.
         auto* bytes = reinterpret_cast<std::uint8_t*>(&record);
         for (std::size_t i = sizeof record.DiveList + sizeof record.DiveCount; i < sizeof record; ++i) bytes[i] ^= 0x5A;
         if (sAPI_UploadComputerData(&record) != 1) return;
         const divedata::MemoryImage image = divedata::ImageOf(record);
         for (const divedata::Block& block : {divedata::kBlockB, divedata::kBlockC, divedata::kBlockE}) {
           for (int i = 0; i < block.count; ++i) {
             const auto a = static_cast<std::uint16_t>(block.address + i);
             if (b.device.memory().At(a) != image[a]) wrong = "the upload not stored as sent";
           }
         }
       }},
      {"dives",
       [](MatrixBench& b, std::string& wrong) {
         const bool done = sAPI_DownloadDives(&b.data) == 1;
         const std::vector<sim::DecodedDive> got = DecodedList(b.data);
         const std::vector<sim::DecodedDive> all = sim::ExpectedDecoding(Log());
         if (done && got != all) wrong = "a wrong dive list reported as complete";
         if (!done && (got.size() > all.size() || !std::equal(got.begin(), got.end(), all.begin()))) {
           wrong = "a failed download kept a wrong dive";
         }
       },
       true},
  };
}

// A misbehaviour, aimed at answer `k` (from 1, counted from the operation's
// start) where it hits one answer, or switched on for the whole operation.
struct Misbehaviour {
  const char* name;
  bool perAnswer;
  std::function<void(MatrixBench&, int k)> apply;
  // A stream packet that never comes while the ones after it do cannot be
  // noticed: the dive stream has no numbers and no length. No line loses a
  // whole packet in the middle of a stream, so that case is left out.
  bool forDives = true;
};

// The middle of each pause before a command, relative to the operation's
// start, learnt from a clean run of it.
std::vector<std::int64_t> PauseMiddles(const Operation& op) {
  MatrixBench b;
  EXPECT_TRUE(b.Open());
  b.sim.ClearTrace();
  const std::int64_t start = b.sim.NowNs();
  std::string ignored;
  op.run(b, ignored);
  return CommandPauseMiddles(b.sim, start);
}

std::vector<Misbehaviour> Misbehaviours(const std::vector<std::int64_t>& pauseMiddles) {
  const auto strayInPauses = [pauseMiddles](const Bytes& stray) {
    return [pauseMiddles, stray](MatrixBench& b, int) {
      const std::int64_t start = b.sim.NowNs();
      for (std::int64_t m : pauseMiddles) b.sim.InjectInput(SimulatedLine::kPort, start + m, stray);
    };
  };
  return {
      {"corrupt", true, [](MatrixBench& b, int k) { b.device.faults().badChecksumAnswer = b.device.AnswersStarted() + k; }},
      {"cut by one", true, [](MatrixBench& b, int k) { b.device.faults().cutAnswer = b.device.AnswersStarted() + k; }},
      {"cut to nothing", true,
       [](MatrixBench& b, int k) {
         b.device.faults().cutAnswer = b.device.AnswersStarted() + k;
         b.device.faults().cutBytes = 255;
       },
       false},
      {"split, quick", false,
       [](MatrixBench& b, int) {
         b.device.faults().split = true;
         b.device.faults().splitGapNs = serial::Ms(20);
       }},
      {"split, slow", false,
       [](MatrixBench& b, int) {
         b.device.faults().split = true;
         b.device.faults().splitGapNs = serial::Ms(300);
       }},
      {"extra bytes after memory replies", false,
       [](MatrixBench& b, int) {
         b.device.faults().strayBytes = 2;
         b.device.faults().strayValue = 0x05;
       }},
      {"a stray byte in every pause", false, strayInPauses({0x00})},
      {"a stray end packet in every pause", false, strayInPauses(EndPacket(0x09))},
      {"a stray probe reply in every pause", false, strayInPauses({0x05, 0x00, 0x24, 0x01, 0x0D, 0x2D})},
  };
}

// How many answers a clean run of the operation takes.
int AnswersOf(const Operation& op) {
  MatrixBench b;
  EXPECT_TRUE(b.Open());
  const int before = b.device.AnswersStarted();
  std::string ignored;
  op.run(b, ignored);
  return b.device.AnswersStarted() - before;
}

TEST(FaultMatrix, NoOperationReportsAWrongResultAsDone) {
  const CleanRecords clean;
  for (const Operation& op : Operations(clean)) {
    const int answers = AnswersOf(op);
    ASSERT_GT(answers, 0) << op.name;
    for (const Misbehaviour& m : Misbehaviours(PauseMiddles(op))) {
      if (op.dives && !m.forDives) continue;
      for (int k = 1; k <= (m.perAnswer ? answers : 1); ++k) {
        SCOPED_TRACE(std::string(op.name) + ", " + m.name + (m.perAnswer ? " at answer " + std::to_string(k) : ""));
        MatrixBench b;
        ASSERT_TRUE(b.Open());
        m.apply(b, k);
        std::string wrong;
        op.run(b, wrong);
        EXPECT_EQ(wrong, "");
      }
    }
  }
}

// A late answer: the device answers every command after the link has given
// up on it, so that each reply arrives during the next command.
TEST(FaultMatrix, LateAnswersAreNeverTakenForTheNextCommandsReply) {
  const CleanRecords clean;
  for (const Operation& op : Operations(clean)) {
    for (const std::int64_t latencyMs : {950, 2100}) {
      SCOPED_TRACE(std::string(op.name) + ", answers " + std::to_string(latencyMs) + " ms late");
      sim::DeviceOptions late;
      late.latencyNs = serial::Ms(latencyMs);
      // The port is opened on time; the answers after it come late.
      MatrixBench b;
      ASSERT_TRUE(b.Open());
      sim::Memory memory = b.device.memory();
      b.device = sim::Device(memory, Log(), late);
      std::string wrong;
      op.run(b, wrong);
      EXPECT_EQ(wrong, "");
    }
  }
}

}  // namespace
}  // namespace tidewren::testing
