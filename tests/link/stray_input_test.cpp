// Bytes nobody asked for: a stray byte that arrives during a pause before a
// command, after a command went out, or before the port was opened never
// becomes part of a reply, and a reply that does not start with its command
// is refused instead of handing shifted data to the caller.
//
// Each stray byte here has the value that makes the shifted reply's checksum
// come out right, so only the discard and the header check stand between it
// and wrong data reported as good.
#include <array>
#include <cstring>
#include <functional>
#include <optional>

#include "emulated_link.h"
#include "sim/checksum.h"

namespace tidewren::testing {
namespace {


// The checksum of the emulated device's reply to a read of `count` bytes at
// `address`: a stray byte of this value in front of the reply keeps the
// shifted reply's checksum right.
std::uint8_t ReadReplyChecksum(const sim::Memory& memory, std::uint16_t address, int count) {
  Bytes reply{0x05, static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address & 0xFF),
              static_cast<std::uint8_t>(count)};
  for (std::uint8_t b : memory.Read(address, static_cast<std::uint8_t>(count))) reply.push_back(b);
  return sim::XorOf(reply);
}

class StrayInputTest : public EmulatedLinkFixture {
 protected:
  void SetUp() override {
    EmulatedLinkFixture::SetUp();
    ASSERT_TRUE(OpenPort());
    sim.ClearTrace();
  }

  using Pick = std::function<std::optional<std::int64_t>(const serial::TraceEntry&)>;

  // Runs `operation` once to learn when its calls happen, and returns the
  // times `pick` chooses from that trace, relative to the operation's start.
  std::vector<std::int64_t> OffsetsOf(const std::function<void()>& operation, const Pick& pick) {
    sim.ClearTrace();
    const std::int64_t start = sim.NowNs();
    operation();
    std::vector<std::int64_t> offsets;
    for (const auto& e : sim.Trace()) {
      if (auto at = pick(e)) offsets.push_back(*at - start);
    }
    sim.AdvanceTo(sim.NowNs() + Ms(100));
    sim.ClearTrace();
    return offsets;
  }

  // The middle of each pause of 600 ms or more (before a command).
  std::vector<std::int64_t> CommandPauseMiddles(const std::function<void()>& operation) {
    return OffsetsOf(operation, [](const serial::TraceEntry& e) -> std::optional<std::int64_t> {
      if (e.op != Op::kPause || e.pauseMs < 600) return std::nullopt;
      return e.startNs + Ms(e.pauseMs) / 2;
    });
  }

  void InjectAt(const std::vector<std::int64_t>& offsets, std::uint8_t value) {
    const std::int64_t start = sim.NowNs();
    for (std::int64_t offset : offsets) sim.InjectInput(kPort, start + offset, {value});
  }
};

TEST_F(StrayInputTest, AByteArrivingDuringThePauseBeforeACommandIsDiscarded) {
  device.memory().Set(0x40, 0x12);
  device.memory().Set(0x41, 0x34);
  const std::uint8_t strayForRead = ReadReplyChecksum(device.memory(), 0x40, 2);

  // Read: the stray byte lands in the 600 ms pause.
  InjectAt(CommandPauseMiddles([] { sAPI_Read_Word(0x40); }), strayForRead);
  EXPECT_EQ(sAPI_Read_Word(0x40), 0x1234);
  EXPECT_EQ(sAPI_Error(), SAPI_ERROR_NONE);
  EXPECT_EQ(sim.PendingInput(kPort), 0u);

  // Write: one stray byte in the 600 ms pause, one in the 700 ms pause.
  sim.AdvanceTo(sim.NowNs() + Ms(100));
  const auto writeWord = [] { sAPI_Write_Word(0x40, 0x1234); };
  InjectAt(CommandPauseMiddles(writeWord), 0x06 ^ 0x00 ^ 0x40 ^ 0x02);
  EXPECT_EQ(sAPI_Write_Word(0x40, 0x5678), 1);
  EXPECT_EQ(sAPI_Error(), SAPI_ERROR_NONE);
  EXPECT_EQ(device.memory().At(0x40), 0x56);
  EXPECT_EQ(device.memory().At(0x41), 0x78);
}

TEST_F(StrayInputTest, AComputerDataDownloadWithStrayBytesInEveryPauseKeepsTheRightBytes) {
  ComputerData expected{};
  ASSERT_EQ(sAPI_DownloadComputerData(&expected), 1);
  sim.AdvanceTo(sim.NowNs() + Ms(100));

  // One stray byte in each pause before a block; its value fits the first
  // block's reply so that a shifted reply would pass its checksum.
  const auto download = [] {
    ComputerData record{};
    sAPI_DownloadComputerData(&record);
  };
  InjectAt(CommandPauseMiddles(download), ReadReplyChecksum(device.memory(), 30, 14));
  ComputerData record{};
  EXPECT_EQ(sAPI_DownloadComputerData(&record), 1);
  EXPECT_EQ(sAPI_Error(), SAPI_ERROR_NONE);
  EXPECT_EQ(std::memcmp(&record, &expected, sizeof record), 0);
}

TEST_F(StrayInputTest, AReplyThatDoesNotEchoItsCommandIsRefused) {
  // The stray byte comes just after the read command went out, ahead of
  // the reply, where no discard can reach it.
  const auto afterTheCommand = [this](const std::function<void()>& operation) {
    return OffsetsOf(operation, [](const serial::TraceEntry& e) -> std::optional<std::int64_t> {
      if (e.op != Op::kWrite) return std::nullopt;
      return e.endNs + Ms(1);
    });
  };

  const std::uint16_t address = 0x40;
  const std::uint8_t stray = ReadReplyChecksum(device.memory(), address, 8);
  const auto offsets = afterTheCommand([] {
    std::uint8_t unused[8];
    sAPI_Read_Memory(0x40, unused, 8);
  });
  InjectAt(offsets, stray);
  std::uint8_t into[8];
  std::memset(into, 0x55, sizeof into);
  EXPECT_EQ(sAPI_Read_Memory(address, into, 8), 0);
  EXPECT_EQ(sAPI_Error(), SAPI_ERROR_BAD_COMMAND_ECHO);
  EXPECT_TRUE(std::all_of(std::begin(into), std::end(into), [](auto b) { return b == 0; }))
      << "no byte of the shifted reply reaches the caller";

  // The same in a computer-data download: its first block fails, the record
  // stays as the caller gave it and nothing more is asked of the device.
  sim.AdvanceTo(sim.NowNs() + Ms(3000));
  const auto blockOffsets = afterTheCommand([] {
    ComputerData record{};
    sAPI_DownloadComputerData(&record);
  });
  InjectAt({blockOffsets.front()}, ReadReplyChecksum(device.memory(), 30, 14));
  ComputerData record;
  std::memset(&record, 0xA5, sizeof record);
  ComputerData untouched;
  std::memcpy(&untouched, &record, sizeof record);
  EXPECT_EQ(sAPI_DownloadComputerData(&record), 0);
  EXPECT_EQ(sAPI_Error(), SAPI_ERROR_BAD_COMMAND_ECHO);
  EXPECT_EQ(std::memcmp(&record, &untouched, sizeof record), 0);
  EXPECT_EQ(sim.WrittenBytes().size(), 1u);
}

TEST_F(StrayInputTest, StrayBytesAfterEveryReplyNeverShiftTheNext) {
  // The device itself sends a stray byte after each memory reply; the next
  // command follows at once, so the byte arrives during its pause.
  device.memory().Set(0x50, 0x77);
  device.faults().strayBytes = 1;
  device.faults().strayValue = ReadReplyChecksum(device.memory(), 0x50, 1);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(sAPI_Read_Byte(0x50), 0x77);
    EXPECT_EQ(sAPI_Error(), SAPI_ERROR_NONE);
    EXPECT_EQ(sAPI_Write_Byte(0x51, i), 1);
    EXPECT_EQ(sAPI_Error(), SAPI_ERROR_NONE);
  }
  EXPECT_EQ(device.memory().At(0x51), 2);
}

TEST_F(StrayInputTest, OpeningDiscardsInputOnceTheLineIsSetUp) {
  sAPI_CloseCommPort();
  sim.ClearTrace();
  ASSERT_EQ(sAPI_InitalizeCommPort(kPort), 1);
  std::vector<Op> ops;
  for (const auto& e : sim.Trace()) ops.push_back(e.op);
  const auto settings = std::find(ops.begin(), ops.end(), Op::kSetSettings);
  ASSERT_NE(settings, ops.end());
  EXPECT_EQ(std::count(ops.begin(), ops.end(), Op::kPurge), 1);
  EXPECT_EQ(*(settings + 1), Op::kPurge) << "the discard follows the line settings";
}

}  // namespace
}  // namespace tidewren::testing
