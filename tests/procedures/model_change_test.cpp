// The computer-type change as its callers see it, in virtual time: the
// exchanges in order and no more (the read-back the only one after the
// write), work held in the pause before the write, the caller's stops, and
// what the link's error says at each end.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "procedures/model_change.h"
#include "procedures/model_code.h"
#include "procedures/pause.h"
#include "procedures/read_back.h"
#include "tests/support/simulated_line.h"

namespace tidewren::testing {
namespace {

using ::testing::ElementsAre;
using Bytes = std::vector<std::uint8_t>;
using procedures::Holding;
using procedures::ModelChangeEnd;

const Bytes kProbe{0x05, 0x00, 0x24, 0x01, 0x20};  // also the read of 0x24
const Bytes kEnable{0x07, 0xA5, 0xA2};
const Bytes kWriteVyper{0x06, 0x00, 0x24, 0x01, 0x0A, 0x29};

// A caller that logs what it is asked, pauses in virtual time, and may read
// 0x24 within the pause before the write, as set-model does for its backup.
class LoggingCaller final : public procedures::ModelChangeCaller {
 public:
  explicit LoggingCaller(serial::SimulatedBackend& sim) : sim_(sim) {}

  std::vector<std::string> log;
  bool portChosen = true;
  bool readInPause = false;
  bool pauseWorkSucceeds = true;

  void ShowStatus(const char* text) override { log.push_back(text); }
  void Pause(int milliseconds) override {
    log.push_back("pause " + std::to_string(milliseconds));
    sim_.Pause(milliseconds);
  }
  bool ChoosePort(procedures::PortChoice& choice) override {
    log.push_back("port");
    choice = {SimulatedLine::kPort, 6};
    return portChosen;
  }
  bool PauseBeforeWriting(int milliseconds) override {
    if (!readInPause) return ModelChangeCaller::PauseBeforeWriting(milliseconds);
    return PauseAround(milliseconds, [this] {
      log.push_back("read " + procedures::HexByte(static_cast<std::uint8_t>(sAPI_Read_Byte(SAPI_MODEL_ADDRESS))));
      return pauseWorkSucceeds;
    });
  }
  std::uint8_t ChooseModelCode() override {
    log.push_back("model");
    return SAPI_MODEL_VYPER;
  }

 private:
  serial::SimulatedBackend& sim_;
};

class ModelChangeProcedure : public ::testing::Test, public SimulatedLine {
 protected:
  void SetUp() override {
    AddDevicePort();
    device.memory().Set(SAPI_MODEL_ADDRESS, SAPI_MODEL_GEKKO);
    // The read-back's wait for a late answer, in virtual time.
    procedures::SetPauseFunction([this](int ms) { sim.Pause(ms); });
  }
  void TearDown() override { procedures::SetPauseFunction({}); }
  std::string LinkMessage() {
    const char* message = "";
    sAPI_GetErrorMessage(&message);
    return message;
  }
  LoggingCaller caller{sim};
};

TEST_F(ModelChangeProcedure, WorkInThePauseComesBeforeTheWriteAndTheReadBackIsTheLastExchange) {
  caller.readInPause = true;
  const procedures::ModelChangeResult result = procedures::ChangeComputerType(caller);
  EXPECT_EQ(result.end, ModelChangeEnd::kDone);
  EXPECT_EQ(result.held, SAPI_MODEL_VYPER);
  EXPECT_EQ(device.memory().Model(), SAPI_MODEL_VYPER);
  ASSERT_GE(caller.log.size(), 6u);
  EXPECT_THAT(std::vector<std::string>(caller.log.begin(), caller.log.begin() + 5),
              ElementsAre("Beginning Procedure", "pause 750", "port", "Setting Computer Type", "read 0x0D"));
  EXPECT_THAT(std::vector<std::string>(caller.log.end() - 2, caller.log.end()), ElementsAre("model", "Finished"));
  EXPECT_THAT(sim.WrittenBytes(), ElementsAre(kProbe, kProbe, kEnable, kWriteVyper, kProbe));
}

TEST_F(ModelChangeProcedure, WithoutWorkThePauseIsWhole) {
  EXPECT_EQ(procedures::ChangeComputerType(caller).end, ModelChangeEnd::kDone);
  EXPECT_THAT(caller.log, ElementsAre("Beginning Procedure", "pause 750", "port", "Setting Computer Type",
                                      "pause 1000", "model", "Finished"));
  EXPECT_THAT(sim.WrittenBytes(), ElementsAre(kProbe, kEnable, kWriteVyper, kProbe));
}

TEST_F(ModelChangeProcedure, TheCallerStopsBeforeTheOpenOrBeforeTheWrite) {
  caller.portChosen = false;
  EXPECT_EQ(procedures::ChangeComputerType(caller).end, ModelChangeEnd::kStopped);
  EXPECT_TRUE(sim.OpenAttempts().empty());

  LoggingCaller backingUp{sim};
  backingUp.readInPause = true;
  backingUp.pauseWorkSucceeds = false;
  EXPECT_EQ(procedures::ChangeComputerType(backingUp).end, ModelChangeEnd::kStopped);
  EXPECT_EQ(sim.WrittenBytes().back(), kProbe) << "nothing written after the failed work";
  EXPECT_EQ(backingUp.log.back(), "read 0x0D") << "no pause after the failed work";
  EXPECT_EQ(device.memory().Model(), SAPI_MODEL_GEKKO);
}

TEST_F(ModelChangeProcedure, AWriteThatIsNotKeptIsCantSetModel) {
  device.faults().dropWrites = true;
  const procedures::ModelChangeResult result = procedures::ChangeComputerType(caller);
  EXPECT_EQ(result.end, ModelChangeEnd::kNotKept);
  EXPECT_EQ(result.written, SAPI_MODEL_VYPER);
  EXPECT_EQ(result.held, SAPI_MODEL_GEKKO);
  EXPECT_EQ(sAPI_Error(), SAPI_ERROR_CANT_SET_MODEL);
  EXPECT_EQ(LinkMessage(), "Can't Set Model");
  EXPECT_EQ(caller.log.back(), "model") << "no Finished";
  EXPECT_EQ(procedures::WrittenExplanation(result),
            "The dive computer took the write of 0x0A (Vyper) at 0x24, but 0x24 still holds 0x0D (Gekko), as "
            "before: the write did not change it. Nothing else was changed.");
}

TEST_F(ModelChangeProcedure, AFailedReadBackKeepsItsOwnError) {
  device.faults().badChecksumAnswer = 4;  // 1 the probe, 2 the enable, 3 the write, 4 the read-back
  const procedures::ModelChangeResult result = procedures::ChangeComputerType(caller);
  EXPECT_EQ(result.end, ModelChangeEnd::kReadBackFailed);
  EXPECT_EQ(LinkMessage(), "Checksum Error");
  EXPECT_EQ(caller.log.back(), "model") << "no Finished";
  EXPECT_EQ(device.memory().Model(), SAPI_MODEL_VYPER) << "the write itself went through";
}

// Stores a third value at 0x24 once a write has been stored there.
class StoresAnotherValue final : public sim::DeviceListener {
 public:
  explicit StoresAnotherValue(sim::Device& device) : device_(device) {}
  void MemoryWritten(std::uint16_t, std::size_t) override { device_.memory().Set(SAPI_MODEL_ADDRESS, 0x42); }

 private:
  sim::Device& device_;
};

// A write whose acknowledgement fails: when its command had left, 0x24 is
// read back once and the result says what it holds, the link's error staying
// the write's own; when it never left, nothing more is sent.
struct FailedAcknowledgement {
  const char* name;
  void (*fault)(sim::Device&);
  const char* message;  // the link's error at the end
  bool sent;
  Holding holding;
  std::uint8_t held;
  const char* explained;  // part of the window's explanation
  friend void PrintTo(const FailedAcknowledgement& c, std::ostream* os) { *os << c.name; }
};

class FailedAcknowledgementTest : public ModelChangeProcedure,
                                  public ::testing::WithParamInterface<FailedAcknowledgement> {};

TEST_P(FailedAcknowledgementTest, SaysWhatTheDiveComputerHolds) {
  const FailedAcknowledgement& c = GetParam();
  StoresAnotherValue another(device);
  if (c.holding == Holding::kOther) device.SetListener(&another);
  c.fault(device);
  const procedures::ModelChangeResult result = procedures::ChangeComputerType(caller);
  EXPECT_EQ(result.end, ModelChangeEnd::kWriteFailed);
  EXPECT_EQ(LinkMessage(), c.message) << "the write's own error stays";
  EXPECT_EQ(caller.log.back(), "model") << "no Finished";
  EXPECT_EQ(result.writeSent, c.sent);
  const std::string explanation = procedures::WrittenExplanation(result);
  if (!c.sent) {
    EXPECT_THAT(sim.WrittenBytes(), ElementsAre(kProbe, kEnable)) << "no write, no read-back";
    EXPECT_EQ(explanation, "");
    return;
  }
  EXPECT_EQ(sim.WrittenBytes().back(), kProbe) << "read back once";
  EXPECT_EQ(sim.WrittenBytes().size(), 4u);
  EXPECT_EQ(procedures::ModelHolding(result), c.holding);
  EXPECT_EQ(result.heldKnown, c.holding != Holding::kNotKnown);
  if (result.heldKnown) EXPECT_EQ(result.held, c.held);
  EXPECT_EQ(result.before, SAPI_MODEL_GEKKO);
  EXPECT_THAT(explanation, ::testing::HasSubstr("went out, but its acknowledgement failed"));
  EXPECT_THAT(explanation, ::testing::HasSubstr(c.explained));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FailedAcknowledgementTest,
    ::testing::Values(
        FailedAcknowledgement{"WrongCountStored", [](sim::Device& d) { d.faults().wrongWriteCount = true; },
                              "Data did not match expected values", true, Holding::kAsWritten, SAPI_MODEL_VYPER,
                              "0x24 holds 0x0A (Vyper) now, as written."},
        FailedAcknowledgement{"WrongCountNotStored",
                              [](sim::Device& d) {
                                d.faults().wrongWriteCount = true;
                                d.faults().dropWrites = true;
                              },
                              "Data did not match expected values", true, Holding::kUnchanged, SAPI_MODEL_GEKKO,
                              "0x24 still holds 0x0D (Gekko), as before"},
        FailedAcknowledgement{"ReplyCutShortStored", [](sim::Device& d) { d.faults().cutAnswer = 3; },
                              "Device Timed Out", true, Holding::kAsWritten, SAPI_MODEL_VYPER, "as written"},
        FailedAcknowledgement{"ReplyCutShortAnotherValue", [](sim::Device& d) { d.faults().cutAnswer = 3; },
                              "Device Timed Out", true, Holding::kOther, 0x42,
                              "0x24 holds 0x42 now: not 0x0A (Vyper), which was written, nor 0x0D (Gekko)"},
        FailedAcknowledgement{"SilentAfterTheWrite", [](sim::Device& d) { d.faults().silentAfter = 2; },
                              "Device Timed Out", true, Holding::kNotKnown, 0, "whether it holds 0x0A (Vyper) now is not known"},
        FailedAcknowledgement{"EnableFails", [](sim::Device& d) { d.faults().cutAnswer = 2; }, "Device Timed Out",
                              false, Holding::kNotKnown, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The read-back is taken only from a clean line. A device that keeps nothing
// but sends, unasked, the reply a read of the written byte would get if it
// had kept it: wherever that reply falls, the change never ends "Finished",
// and what it says 0x24 holds is what 0x24 holds.
struct UnrequestedReply {
  const char* name;
  int afterMs;         // after the write reply
  bool stores;         // the device keeps the write
  int answersBefore;   // answers before the device falls silent (0: never)
  ModelChangeEnd end;
  int reads;           // read-backs sent
  friend void PrintTo(const UnrequestedReply& c, std::ostream* os) { *os << c.name; }
};

class UnrequestedReplyTest : public ModelChangeProcedure, public ::testing::WithParamInterface<UnrequestedReply> {};

TEST_P(UnrequestedReplyTest, IsNeverTakenForTheReadBack) {
  const UnrequestedReply& c = GetParam();
  device.faults().unrequestedReplyNs = sim::Milliseconds(c.afterMs);
  device.faults().dropWrites = !c.stores;
  device.faults().silentAfter = c.answersBefore;
  const procedures::ModelChangeResult result = procedures::ChangeComputerType(caller);
  EXPECT_EQ(result.end, c.end);
  if (result.heldKnown) EXPECT_EQ(result.held, device.memory().Model()) << "what it says is what 0x24 holds";
  const auto written = sim.WrittenBytes();
  ASSERT_GE(written.size(), 3u);
  EXPECT_EQ(std::count(written.begin() + 3, written.end(), kProbe), c.reads);
}

INSTANTIATE_TEST_SUITE_P(
    Gaps, UnrequestedReplyTest,
    ::testing::Values(
        // It comes while the read's command goes out: already waiting when it has left.
        UnrequestedReply{"WhileTheReadGoesOut", 610, false, 0, ModelChangeEnd::kNotKept, 2},
        // Within the pause after the read's command: taken as the reply, the real one comes behind it.
        UnrequestedReply{"BeforeTheReadsReply", 650, false, 0, ModelChangeEnd::kNotKept, 2},
        // Right behind the read's reply.
        UnrequestedReply{"BehindTheReadsReply", 700, false, 0, ModelChangeEnd::kNotKept, 2},
        // Already waiting, and the device never answers the read: the bytes waiting are no reply.
        UnrequestedReply{"AndTheReadUnanswered", 610, false, 3, ModelChangeEnd::kReadBackFailed, 2},
        // A device that keeps the write: the second read, on a clean line, finds it.
        UnrequestedReply{"StoredAndReadAgain", 650, true, 0, ModelChangeEnd::kDone, 2},
        // Long after the read-back: a clean line, one read.
        UnrequestedReply{"LongAfter", 5000, false, 0, ModelChangeEnd::kNotKept, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// A line that brings bytes beside every reply is never clean: after the
// second read the read-back fails, and what 0x24 holds is not known.
TEST_F(ModelChangeProcedure, ALineNeverCleanMakesTheReadBackFail) {
  device.faults().strayBytes = 2;
  const procedures::ModelChangeResult result = procedures::ChangeComputerType(caller);
  EXPECT_EQ(result.end, ModelChangeEnd::kReadBackFailed);
  EXPECT_EQ(LinkMessage(), "Bad Command Echo");
  EXPECT_FALSE(result.heldKnown);
  EXPECT_THAT(sim.WrittenBytes(), ElementsAre(kProbe, kEnable, kWriteVyper, kProbe, kProbe));
}

}  // namespace
}  // namespace tidewren::testing
