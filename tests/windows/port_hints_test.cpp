// The port hints on Windows: the rules by Win32 error code as a table, the
// kind of a port from its name or the file system, and the system's texts.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ports/port_hints.h"
#include "common/system_error_text.h"

namespace tidewren::ports {
namespace {

using common::SystemErrorText;

// Feeds MakePortHints rows made of a stage, a Win32 error code and hand-built port facts, and
// searches the resulting texts for phrases that must or must not occur. A fixture with a temporary
// directory then checks the step before that, DescribePort, against names and real paths.
// PortHints, which takes the port name and a lister callback, is checked for calling that callback
// only when a hint shows the list. The last test checks the texts SystemErrorText gives for Win32
// codes.
constexpr const char* kPort = "COM7";
constexpr const char* kPortsHere = "COM1, COM3";

PortFacts Facts(PortKind kind, std::string portsHere = kPortsHere) {
  PortFacts facts;
  facts.kind = kind;
  facts.portsHere = std::move(portsHere);
  return facts;
}

struct HintCase {
  const char* name;
  PortStage stage;
  DWORD systemError;
  PortFacts facts;
  std::vector<std::string> present;  // each must appear in one of the hints
  std::vector<std::string> absent;   // none may appear in any hint
  // GoogleTest finds this by argument-dependent lookup; without it a failing row would be printed
  // as the raw bytes of the struct.
  friend void PrintTo(const HintCase& c, std::ostream* os) { *os << c.name; }
};

class WindowsPortHintTable : public ::testing::TestWithParam<HintCase> {};

TEST_P(WindowsPortHintTable, SaysWhatIsWrongAndNothingMisleading) {
  const HintCase& c = GetParam();
  const std::vector<std::string> hints = MakePortHints(kPort, c.stage, static_cast<int>(c.systemError), c.facts);
  std::string all;
  // The newline after each hint keeps a phrase from matching across the end of one hint and the
  // start of the next.
  for (const std::string& hint : hints) all += hint + "\n";
  // A row with an empty present list expects no hint at all, so ABadParameterHasNoHint fails on
  // any text, not just on a wrong one.
  if (c.present.empty()) {
    EXPECT_TRUE(hints.empty()) << all;
  }
  for (const std::string& text : c.present) EXPECT_NE(all.find(text), std::string::npos) << text << " in\n" << all;
  for (const std::string& text : c.absent) EXPECT_EQ(all.find(text), std::string::npos) << text << " in\n" << all;
}

const PortFacts kComPort = Facts(PortKind::kSerialDevice);

// The code alone does not decide the hint. ERROR_ACCESS_DENIED gives "in use" while opening a
// serial device, "went away" once the port is open, and "not a serial port" when the name is a
// regular file, so the file kind outranks the code.
INSTANTIATE_TEST_SUITE_P(
    Rules, WindowsPortHintTable,
    ::testing::Values(
        HintCase{"AccessDeniedIsAPortInUse", PortStage::kOpening, ERROR_ACCESS_DENIED, kComPort,
                 {"COM7 is in use", "close it"}, {"there is no", "went away", "dialout", "ModemManager"}},
        HintCase{"SharingViolationIsAPortInUse", PortStage::kOpening, ERROR_SHARING_VIOLATION, kComPort,
                 {"COM7 is in use"}, {"there is no"}},
        HintCase{"FileNotFoundIsNoSuchPort", PortStage::kOpening, ERROR_FILE_NOT_FOUND, kComPort,
                 {"there is no COM7; the ports on this machine: COM1, COM3"}, {"in use"}},
        HintCase{"PathNotFoundIsNoSuchPort", PortStage::kOpening, ERROR_PATH_NOT_FOUND, kComPort,
                 {"there is no COM7; the ports on this machine: COM1, COM3"}, {"in use"}},
        HintCase{"NoSuchPortAndNoPortsAtAll", PortStage::kOpening, ERROR_FILE_NOT_FOUND,
                 Facts(PortKind::kSerialDevice, ""), {"no serial port at all"}, {"the ports on this machine"}},
        HintCase{"AnUnpluggedAdapterAtOpening", PortStage::kOpening, ERROR_DEVICE_NOT_CONNECTED, kComPort,
                 {"no device answers behind COM7", "COM1, COM3"}, {"in use"}},
        HintCase{"AFileIsNoSerialPortWhateverTheError", PortStage::kOpening, ERROR_ACCESS_DENIED,
                 Facts(PortKind::kRegularFile), {"COM7 is not a serial port (a regular file)", "COM1, COM3"},
                 {"in use"}},
        HintCase{"ABadParameterHasNoHint", PortStage::kOpening, ERROR_INVALID_PARAMETER, kComPort, {}, {}},
        HintCase{"AccessDeniedOnAnOpenPortIsADeviceGone", PortStage::kInUse, ERROR_ACCESS_DENIED, kComPort,
                 {"went away from COM7"}, {"in use"}},
        HintCase{"ARemovedDeviceOnAnOpenPort", PortStage::kInUse, ERROR_DEVICE_REMOVED, kComPort,
                 {"went away from COM7"}, {}},
        HintCase{"AStopRequestIsNoFault", PortStage::kInUse, ERROR_OPERATION_ABORTED, kComPort, {}, {}},
        HintCase{"ATimeoutOnAnOpenPortHasNoHint", PortStage::kInUse, ERROR_INVALID_PARAMETER, kComPort, {}, {}}),
    [](const ::testing::TestParamInfo<HintCase>& info) { return std::string(info.param.name); });

class WindowsDescribedPort : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps two runs at the same time from sharing, and deleting, one directory.
    dir_ = std::filesystem::temp_directory_path() / ("tidewren-hints-" + std::to_string(GetCurrentProcessId()));
    std::filesystem::create_directories(dir_);
    // The temporary stream is closed at the end of this statement, so the file is complete on disk
    // before a test looks at it.
    std::ofstream(dir_ / "file.txt") << "not a port";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const char* name) const { return (dir_ / name).string(); }

  std::filesystem::path dir_;
};

TEST_F(WindowsDescribedPort, ComNamesAreDevicesAndPathsAreLookedAt) {
  const struct {
    std::string port;
    PortKind expected;
  } cases[] = {
      {"COM1", PortKind::kSerialDevice},        {"com12", PortKind::kSerialDevice},
      {"\\\\.\\COM3", PortKind::kSerialDevice}, {"COM255", PortKind::kSerialDevice},
      {Path("file.txt"), PortKind::kRegularFile}, {Path(""), PortKind::kDirectory},
      {Path("nothing"), PortKind::kMissing},     {Path("nothing\\below"), PortKind::kMissing},
  };
  for (const auto& c : cases) EXPECT_EQ(DescribePort(c.port).kind, c.expected) << c.port;
}

TEST_F(WindowsDescribedPort, PortListIsAskedForOnlyWhenAHintShowsIt) {
  // The count runs on through the three calls: 0 after the busy port, 1 after the missing one, 2
  // after the regular file.
  int asked = 0;
  const PortLister lister = [&asked] {
    ++asked;
    return std::string("COM1");
  };
  const std::vector<std::string> busy = PortHints("COM7", PortStage::kOpening, ERROR_ACCESS_DENIED, lister);
  EXPECT_EQ(asked, 0);
  ASSERT_FALSE(busy.empty());

  const std::vector<std::string> missing = PortHints("COM7", PortStage::kOpening, ERROR_FILE_NOT_FOUND, lister);
  EXPECT_EQ(asked, 1);
  // This must stop the test on an empty result, because front() below needs an element.
  ASSERT_EQ(missing.size(), 1u);
  EXPECT_EQ(missing.front(), "there is no COM7; the ports on this machine: COM1");

  // The error code is 0 here, so the hint can come only from what the path turns out to be.
  const std::vector<std::string> file = PortHints(Path("file.txt"), PortStage::kOpening, 0, lister);
  EXPECT_EQ(asked, 2);
  ASSERT_FALSE(file.empty());
  EXPECT_NE(file.front().find("is not a serial port (a regular file)"), std::string::npos);
}

TEST(WindowsSystemErrorText, TheSystemsOwnWordsForWin32Codes) {
  const std::string invalidParameter = SystemErrorText(ERROR_INVALID_PARAMETER);
  const std::string notFound = SystemErrorText(ERROR_FILE_NOT_FOUND);
  const std::string denied = SystemErrorText(ERROR_ACCESS_DENIED);
  for (const std::string& text : {invalidParameter, notFound, denied}) {
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.find("Unknown error"), std::string::npos) << text;  // what strerror says to a Win32 code
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
    EXPECT_NE(text.back(), '.') << text;
  }
  // Different texts rule out one fixed phrase being returned for each code.
  EXPECT_NE(invalidParameter, notFound);
  EXPECT_NE(notFound, denied);
  // A code the system has no text for falls back to its number, printed unsigned: 3735879681,
  // where a signed conversion would give a negative one.
  EXPECT_EQ(SystemErrorText(0xDEAD0001u), "system error " + std::to_string(0xDEAD0001u));
}

}  // namespace
}  // namespace tidewren::ports
