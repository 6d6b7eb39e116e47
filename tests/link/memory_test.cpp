// Memory read and write against the emulated dive computer: the bytes on the
// line, the pauses, the limits and the failures.
#include <cstdio>
#include <functional>

#include "emulated_link.h"
#include "sim/checksum.h"

namespace tidewren::testing {
namespace {


// Opens the port against the emulated device for each test, then clears the trace and the
// notifications, so that what a test finds there comes from its own calls and not from the
// opening.
class MemoryTest : public EmulatedLinkFixture {
 protected:
  void SetUp() override {
    EmulatedLinkFixture::SetUp();
    ASSERT_TRUE(OpenPort());
    sim.ClearTrace();
    notices.Clear();
  }
  // The writes and pauses in order, as "W hex..." and "P ms".
  std::vector<std::string> WritesAndPauses() const {
    std::vector<std::string> out;
    for (const auto& e : sim.Trace()) {
      if (e.op == Op::kPause) out.push_back("P " + std::to_string(e.pauseMs));
      if (e.op == Op::kWrite) {
        std::string line = "W";
        // Exactly enough for a space, two hex digits and the terminating null; a byte never needs
        // more than two digits.
        char hex[4];
        for (auto b : e.bytes) {
          std::snprintf(hex, sizeof hex, " %02X", b);
          line += hex;
        }
        out.push_back(line);
      }
    }
    return out;
  }
};

// One write takes two exchanges: the write enable, then the data packet. The last byte of each
// packet is the XOR of those before it: 07 ^ A5 = A2, and 06 ^ 00 ^ 24 ^ 01 ^ 0A = 29. Each
// command has a long pause ahead of it, 600 or 700 ms, and 60 ms after it, and the whole sequence
// starts and ends with a purge.
TEST_F(MemoryTest, WritingTheModelByte) {
  EXPECT_EQ(sAPI_Write_Byte(0x24, 0x0A), 1);
  EXPECT_EQ(sAPI_Error(), SAPI_ERROR_NONE);
  EXPECT_EQ(WritesAndPauses(), (std::vector<std::string>{"P 600", "W 07 A5 A2", "P 60", "P 700",
                                                         "W 06 00 24 01 0A 29", "P 60"}));
  EXPECT_EQ(device.memory().At(0x24), 0x0A);
  EXPECT_EQ(sim.Trace().front().op, Op::kPurge);
  EXPECT_EQ(sim.Trace().back().op, Op::kPurge);
}

TEST_F(MemoryTest, ReadingBytesAndWords) {
  device.memory().Set(0x40, 0x12);
  device.memory().Set(0x41, 0x34);
  EXPECT_EQ(sAPI_Read_Byte(0x24), 0x0D);
  EXPECT_EQ(WritesAndPauses(), (std::vector<std::string>{"P 600", "W 05 00 24 01 20", "P 60"}));
  // The byte at the lower address is the high half: 0x12 at 0x40 and 0x34 at 0x41 make 0x1234.
  EXPECT_EQ(sAPI_Read_Word(0x40), 0x1234);

  std::uint8_t block[32] = {};
  EXPECT_EQ(sAPI_Read_Memory(0x40, block, 32), 32);
  EXPECT_EQ(block[0], 0x12);
  EXPECT_EQ(block[1], 0x34);
}

TEST_F(MemoryTest, WordsAndBytesGoHighByteFirstAndOnlyTheLowBitsCount) {
  EXPECT_EQ(sAPI_Write_Word(0x40, 0x1234), 1);
  EXPECT_EQ(sim.WrittenBytes().back(), (Bytes{0x06, 0x00, 0x40, 0x02, 0x12, 0x34, 0x62}));
  // 0x1FF does not fit a byte; its low eight bits, 0xFF, are what reaches memory.
  EXPECT_EQ(sAPI_Write_Byte(0x24, 0x1FF), 1);
  EXPECT_EQ(device.memory().At(0x24), 0xFF);

  sim.ClearTrace();
  EXPECT_EQ(sAPI_Read_Byte(0x10024), 0xFF) << "0x10024 is address 0x0024";
  EXPECT_EQ(sim.WrittenBytes().back(), (Bytes{0x05, 0x00, 0x24, 0x01, 0x20}));
}

// Without extended access the start address must lie in 30 to 112, with it in 0 to 0xFFFF; the
// count must be 1 to 32 either way. The address limit applies to the start alone: 32 bytes from
// 112 run on to 143 and are accepted.
TEST_F(MemoryTest, LimitsAreCheckedBeforeAnythingIsSent) {
  struct Case {
    std::int32_t extended, address, count;
    bool accepted;
  };
  const Case cases[] = {
      {0, 29, 1, false},     {0, 113, 1, false},  {0, 30, 1, true},    {0, 112, 32, true},
      {0, 0x50, 0, false},   {0, 0x50, 33, false}, {1, 0, 1, true},    {1, 0xFFFF, 1, true},
      {1, 0x50, -1, false},
  };
  std::uint8_t data[32] = {};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.extended) + " " + std::to_string(c.address) + " " +
                 std::to_string(c.count));
    sAPI_SetExtendedAddressAccess(c.extended);
    sim.ClearTrace();
    std::uint8_t into[40];
    std::fill(std::begin(into), std::end(into), 0x55);
    const std::int32_t read = sAPI_Read_Memory(c.address, into, c.count);
    EXPECT_EQ(read, c.accepted ? c.count : 0);
    EXPECT_EQ(sAPI_Error(), c.accepted ? SAPI_ERROR_NONE : SAPI_ERROR_BAD_READ_PARAMETER);
    EXPECT_EQ(sim.WrittenBytes().size(), c.accepted ? 1u : 0u);

    sim.ClearTrace();
    EXPECT_EQ(sAPI_Write_Memory(c.address, data, c.count), c.accepted ? 1 : 0);
    EXPECT_EQ(sAPI_Error(), c.accepted ? SAPI_ERROR_NONE : SAPI_ERROR_BAD_WRITE_PARAMETER);
    // An accepted write sends two packets, the enable and the data, where a read sends one. A
    // refused call sends none.
    EXPECT_EQ(sim.WrittenBytes().size(), c.accepted ? 2u : 0u);
    if (!c.accepted) {
      EXPECT_EQ(sim.Trace().size(), 1u);
      EXPECT_EQ(sim.Trace()[0].op, Op::kPurge) << "only the discard comes before the check";
    }
  }
}

TEST_F(MemoryTest, AFailedReadZeroesTheCallersBytes) {
  std::uint8_t into[40];
  std::fill(std::begin(into), std::end(into), 0x55);
  // 40 is over the limit of 32, yet all 40 bytes are cleared, so the caller's buffer must hold the
  // full count it passes even when the call is refused.
  EXPECT_EQ(sAPI_Read_Memory(0x40, into, 40), 0);
  EXPECT_EQ(sAPI_Error(), SAPI_ERROR_BAD_READ_PARAMETER);
  EXPECT_TRUE(std::all_of(std::begin(into), std::end(into), [](auto b) { return b == 0; }));

  std::fill(std::begin(into), std::end(into), 0x55);
  // A negative count gives no size to clear, so the buffer keeps its 0x55 filling.
  EXPECT_EQ(sAPI_Read_Memory(0x40, into, -1), 0);
  EXPECT_TRUE(std::all_of(std::begin(into), std::end(into), [](auto b) { return b == 0x55; }));

  device.faults().silent = true;
  EXPECT_EQ(sAPI_Read_Memory(0x40, into, 8), 0);
  EXPECT_EQ(sAPI_Error(), SAPI_ERROR_DEVICE_TIMED_OUT);
  // After a timeout exactly the 8 requested bytes are zero; the marker in the ninth shows that
  // nothing beyond them was touched.
  EXPECT_TRUE(std::all_of(into, into + 8, [](auto b) { return b == 0; }));
  EXPECT_EQ(into[8], 0x55);
}

TEST_F(MemoryTest, StaleInputIsDiscardedBeforeEachCommand) {
  // Stray bytes follow every read and write reply; they have landed in the
  // input queue by the time the next command starts.
  device.faults().strayBytes = 3;
  // These are the first bytes of a genuine reply to a read of 0x24, so a link that kept them would
  // take them for the start of the next answer.
  sim.InjectInput(kPort, sim.NowNs(), {0x05, 0x00, 0x24});
  // 100 ms is ample for 3 stray bytes, which need about 14 ms at 2400 baud, so they are queued
  // before the next command begins.
  auto settle = [&] { sim.AdvanceTo(sim.NowNs() + Ms(100)); };
  for (int i = 0; i < 3; ++i) {
    settle();
    EXPECT_EQ(sAPI_Read_Byte(0x24), 0x0D);
    EXPECT_EQ(sAPI_Error(), SAPI_ERROR_NONE);
    settle();
    EXPECT_EQ(sAPI_Write_Byte(0x30, i), 1);
    EXPECT_EQ(sAPI_Error(), SAPI_ERROR_NONE);
  }
  EXPECT_EQ(device.memory().At(0x30), 2);
}

TEST_F(MemoryTest, TheProbeDiscardsStaleInputFirst) {
  // The tail of an interrupted stream, or a late reply to an earlier probe.
  sim.InjectInput(kPort, sim.NowNs(), {0xEE, 0x05, 0x00, 0x24, 0x01, 0x0D, 0x2D});
  // Behind the 0xEE lies a complete reply with a good checksum, 05 ^ 00 ^ 24 ^ 01 ^ 0D = 2D.
  // Unless the queue is emptied first, it could be mixed up with the answer to this probe.
  EXPECT_EQ(sAPI_InterfacePresent(), 1);
  EXPECT_EQ(sAPI_Error(), SAPI_ERROR_NONE);
  EXPECT_EQ(sim.PendingInput(kPort), 0u);
}

TEST_F(MemoryTest, AWrongCountInTheWriteReplyIsRefused) {
  device.faults().wrongWriteCount = true;
  EXPECT_EQ(sAPI_Write_Byte(0x24, 0x0A), 0);
  EXPECT_EQ(sAPI_Error(), SAPI_ERROR_DATA_MISMATCH);
  // A good write ends with a purge; here the call returns at the count check, so the read of the
  // reply stays the last entry in the trace.
  EXPECT_EQ(sim.Trace().back().op, Op::kRead) << "no discard after a wrong count";
}

TEST_F(MemoryTest, ExchangeFailuresKeepTheirCodes) {
  // Each fault hits the next answer the device starts: the write enable's reply.
  struct Case {
    const char* what;
    std::function<void(sim::Faults&, int nextAnswer)> fault;
    std::int32_t code;
  };
  const Case cases[] = {
      {"silent", [](sim::Faults& f, int) { f.silent = true; }, SAPI_ERROR_DEVICE_TIMED_OUT},
      {"bad checksum", [](sim::Faults& f, int next) { f.badChecksumAnswer = next; }, SAPI_ERROR_CHECKSUM},
      {"cut short", [](sim::Faults& f, int next) { f.cutAnswer = next; }, SAPI_ERROR_DEVICE_TIMED_OUT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    device.faults() = {};
    // Answers are numbered over the device's whole life, so the fault is aimed at the one after
    // those already started, whatever earlier cases used up.
    c.fault(device.faults(), device.AnswersStarted() + 1);
    EXPECT_EQ(sAPI_Write_Byte(0x24, 0x0A), 0);
    EXPECT_EQ(sAPI_Error(), c.code);
    EXPECT_EQ(device.memory().At(0x24), 0x0D) << "the enable failed: nothing written";
    // Moves the virtual clock on so that anything still due on the line lands before the next case
    // begins.
    sim.AdvanceTo(sim.NowNs() + Ms(3000));
  }
}

TEST_F(MemoryTest, RepliesSplitInTwoAreAccepted) {
  device.faults().split = true;
  EXPECT_EQ(sAPI_Read_Byte(0x24), 0x0D);
  EXPECT_EQ(sAPI_Write_Byte(0x24, 0x0A), 1);
  EXPECT_EQ(device.memory().At(0x24), 0x0A);
}

// The cable returns the host's own bytes, which the line drops while DSR is low. The count of
// discarded bytes proves that an echo really occurred and that the reads did not succeed merely
// for want of one.
TEST_F(MemoryTest, AnEchoingCableNeverReachesAReply) {
  device.SetEchoCable(true);
  EXPECT_EQ(sAPI_Read_Byte(0x24), 0x0D);
  EXPECT_EQ(sAPI_Write_Byte(0x24, 0x0A), 1);
  EXPECT_GT(sim.DiscardedByDsr(), 0u);
}

// A whole reply with a good checksum is still refused unless it echoes every
// byte of the read it answers: command, both address bytes and count.
class ReplyEchoTest : public LinkFixture {
 protected:
  // The base SetUp comes first because OpenDirectly needs the port it adds. No emulated device is
  // attached, so the bytes a test injects are the sole answer.
  void SetUp() override {
    LinkFixture::SetUp();
    OpenDirectly();
  }
};

TEST_F(ReplyEchoTest, AReplyEchoingAnotherReadIsRefused) {
  struct Case {
    const char* name;
    Bytes header;  // the reply's first four bytes; the data 12 34 and a good checksum follow
    bool taken;
  } cases[] = {
      {"the read it answers", {0x05, 0x00, 0x40, 0x02}, true},
      {"another command", {0x06, 0x00, 0x40, 0x02}, false},
      {"another high address byte", {0x05, 0x01, 0x40, 0x02}, false},
      {"another low address byte", {0x05, 0x00, 0x41, 0x02}, false},
      {"another count", {0x05, 0x00, 0x40, 0x03}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes reply = c.header;
    reply.insert(reply.end(), {0x12, 0x34});
    // Computed over the altered header, so the checksum is right in every case and a refusal can
    // only come from the echo check.
    reply.push_back(sim::XorOf(reply));
    // After the pause before the command and the command itself.
    sim.InjectInput(kPort, sim.NowNs() + Ms(600 + 100), reply);
    // The reply is due 700 ms from the start: after the purge, the 600 ms pause, about 23 ms for
    // the 5-byte command and the 60 ms pause that follows, so it is neither discarded nor late.
    // The 0x55 marks tell apart data taken, 12 34, and a refusal, which must leave zeros.
    std::uint8_t into[2] = {0x55, 0x55};
    EXPECT_EQ(sAPI_Read_Memory(0x40, into, 2), c.taken ? 2 : 0);
    EXPECT_EQ(sAPI_Error(), c.taken ? SAPI_ERROR_NONE : SAPI_ERROR_BAD_COMMAND_ECHO);
    EXPECT_EQ(into[0], c.taken ? 0x12 : 0x00);
    EXPECT_EQ(into[1], c.taken ? 0x34 : 0x00);
    sim.AdvanceTo(sim.NowNs() + Ms(3000));
  }
}

}  // namespace
}  // namespace tidewren::testing
