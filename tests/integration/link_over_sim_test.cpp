// The whole link in real time: the POSIX serial service on the pseudo-terminal
// that tidewren-sim serves. Each test costs seconds of the protocol's pauses.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "link/link_reset.h"
#include "tests/support/file_contents.h"
#include "sim/process/sim_process.h"
#include "tests/support/temp_dir.h"
#include "tidewren/sapi.h"

namespace tidewren::testing {
namespace {

using sim::SimProcess;

// Link state outlives a single test, so it is reset on both sides of each one. TearDown closes the
// port while the simulator still runs, because sim is destroyed only after TearDown returns.
class LinkOverSimTest : public ::testing::Test {
 protected:
  void SetUp() override { link::ResetLinkState(); }
  void TearDown() override {
    sAPI_CloseCommPort();
    link::ResetLinkState();
  }
  std::string Start(std::vector<std::string> options) {
    options.push_back("--no-announce");
    return sim.emplace(options).port();
  }
  // Declared before sim and therefore destroyed after it: the directory is still there when the
  // simulator process ends.
  TempDir dir;
  std::optional<SimProcess> sim;
};

TEST_F(LinkOverSimTest, OpensProbesAndWritesTheModelByte) {
  const std::string image = dir.File("memory.bin");
  const std::string port = Start({"--model", "gekko", "--save", image});

  ASSERT_EQ(sAPI_OpenCommPort(port.c_str(), 6), 6) << sAPI_Error();
  EXPECT_EQ(sAPI_CommPortStatus(), 1);
  sAPI_SetExtendedAddressAccess(1);
  EXPECT_EQ(sAPI_Read_Byte(0x24), 0x0D) << sAPI_Error() << " " << sAPI_ExtendedError();
  // The byte starts as 0x0D, so reading 0x0A back afterwards can only come from this write.
  ASSERT_EQ(sAPI_Write_Byte(0x24, 0x0A), 1) << sAPI_Error();
  EXPECT_EQ(sAPI_Read_Byte(0x24), 0x0A);
  EXPECT_EQ(sAPI_Error(), SAPI_ERROR_NONE);

  const auto saved = ReadFileBytes(image);
  // The image covers the whole 16-bit address space, 0x10000 bytes, so a memory address is also
  // its offset in the file. It is read while the simulator is still held by the fixture.
  ASSERT_EQ(saved.size(), 65536u);
  EXPECT_EQ(saved[0x24], 0x0A);
}

TEST_F(LinkOverSimTest, NoInterfaceEndsWithThePortClosed) {
  const std::string port = Start({"--silent"});
  EXPECT_EQ(sAPI_OpenCommPort(port.c_str(), 6), 0);
  EXPECT_EQ(sAPI_Error(), SAPI_ERROR_INTERFACE_NOT_DETECTED);
  EXPECT_EQ(sAPI_CommPortStatus(), 0);
  EXPECT_EQ(sAPI_CloseCommPort(), -1) << "no port is held any more";
  // The port is free again: another opener gets it.
  serial::Backend& os = serial::OperatingSystemBackend();
  serial::Handle h = os.Open(port.c_str());
  EXPECT_NE(h, serial::kNoPort);
  if (h != serial::kNoPort) os.Close(h);
}

}  // namespace
}  // namespace tidewren::testing
