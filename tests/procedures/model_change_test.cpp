// The computer-type change as its callers see it, in virtual time: the
// exchanges in order and no more (the read-back the only one after the
// write), work held in the pause before the write, the caller's stops, and
// what the link's error says at each end.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "procedures/model_change.h"
#include "procedures/model_code.h"
#include "tests/support/simulated_line.h"

namespace tidewren::testing {
namespace {

using ::testing::ElementsAre;
using Bytes = std::vector<std::uint8_t>;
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
  }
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
            "The dive computer took the write of 0x0A (Vyper) at 0x24 but holds 0x0D (Gekko) there now. Nothing "
            "else was changed.");
}

TEST_F(ModelChangeProcedure, AFailedReadBackKeepsItsOwnError) {
  device.faults().badChecksumAnswer = 4;  // 1 the probe, 2 the enable, 3 the write, 4 the read-back
  const procedures::ModelChangeResult result = procedures::ChangeComputerType(caller);
  EXPECT_EQ(result.end, ModelChangeEnd::kReadBackFailed);
  EXPECT_EQ(LinkMessage(), "Checksum Error");
  EXPECT_EQ(caller.log.back(), "model") << "no Finished";
  EXPECT_EQ(device.memory().Model(), SAPI_MODEL_VYPER) << "the write itself went through";
}

}  // namespace
}  // namespace tidewren::testing
