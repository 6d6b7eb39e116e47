// What `ports` says about each port, and when the progress bar may draw.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/console.h"
#include "cli/serial_ports.h"

namespace tidewren::cli {
namespace {

// Checks the text that describes serial ports, the choice that --port auto makes among them, and
// the rule for drawing the progress bar. The ports are SerialPort values built by small helpers,
// so the results do not depend on the machine's devices. Most checks run from tables: PortLine and
// ChooseAutoPort each have a parameterized suite whose rows hold the input and the exact text or
// choice expected. With() derives variants of a port from the sample USB adapter.
SerialPort FtdiAdapter() {
  SerialPort port;
  port.path = "/dev/ttyUSB0";
  port.byId = {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0"};
  port.byPath = {"/dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0"};
  port.usb = UsbAdapter{"0403", "6001", "FTDI", "FT232R USB UART", "A1B2C3"};
  return port;
}

struct LineCase {
  // Serves as the test's name in the suite, so it has to be unique and free of spaces and
  // punctuation.
  const char* name;
  SerialPort port;
  const char* line;
};

class PortLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(PortLineTest, StartsWithThePathAndNamesWhatHelpsToChoose) {
  const std::string line = PortLine(GetParam().port);
  // The whole line is compared, spacing included: two spaces stand before the details of a port,
  // but one before "(emulated)".
  EXPECT_EQ(line, GetParam().line);
  // Scripts take the first column: it is the path, whatever follows.
  EXPECT_EQ(line.substr(0, line.find(' ')), GetParam().port.path);
}

// The port comes in by value, so the change touches a copy. Lambdas passed here must not capture
// anything, as they convert to a plain function pointer.
SerialPort With(SerialPort port, void (*change)(SerialPort&)) {
  change(port);
  return port;
}

// Parts that are empty vanish together with their separators: with no names, serial or links, "USB
// 2341:0043" stands alone in the brackets. In the last row each control byte turns into \x and two
// hex digits: escape becomes \x1B, carriage return \x0D, line feed \x0A and bell \x07, while the
// printable "[2J" after the escape stays as it is.
INSTANTIATE_TEST_SUITE_P(
    Table, PortLineTest,
    ::testing::Values(
        LineCase{"Uart", SerialPort{"/dev/ttyS0", false, {}, {}, std::nullopt}, "/dev/ttyS0"},
        LineCase{"Emulated", SerialPort{"/dev/pts/3", true, {}, {}, std::nullopt}, "/dev/pts/3 (emulated)"},
        LineCase{"UsbAdapter", FtdiAdapter(),
                 "/dev/ttyUSB0  (by-id: /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0; "
                 "by-path: /dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0; "
                 "USB 0403:6001 FTDI FT232R USB UART, serial A1B2C3)"},
        LineCase{"UsbWithoutNamesOrLinks",
                 With(FtdiAdapter(), [](SerialPort& p) { p.byId.clear(); p.byPath.clear(); p.usb = UsbAdapter{"2341", "0043", "", "", ""}; }),
                 "/dev/ttyUSB0  (USB 2341:0043)"},
        LineCase{"UsbProductOnly",
                 With(FtdiAdapter(), [](SerialPort& p) { p.byId.clear(); p.usb->manufacturer.clear(); p.usb->serial.clear(); }),
                 "/dev/ttyUSB0  (by-path: /dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0; "
                 "USB 0403:6001 FT232R USB UART)"},
        LineCase{"OnlyByPath",
                 SerialPort{"/dev/ttyS4", false, {}, {"/dev/serial/by-path/platform-serial8250-port4"}, std::nullopt},
                 "/dev/ttyS4  (by-path: /dev/serial/by-path/platform-serial8250-port4)"},
        LineCase{"TwoById",
                 SerialPort{"/dev/ttyACM0", false, {"/dev/serial/by-id/a", "/dev/serial/by-id/b"}, {}, std::nullopt},
                 "/dev/ttyACM0  (by-id: /dev/serial/by-id/a, /dev/serial/by-id/b)"},
        // A device's strings never carry control characters to the terminal.
        LineCase{"ControlCharactersInDescriptors",
                 With(FtdiAdapter(), [](SerialPort& p) { p.byId.clear(); p.byPath.clear(); p.usb->product = "X\x1b[2J\r\n"; p.usb->serial = "\x07"; }),
                 "/dev/ttyUSB0  (USB 0403:6001 FTDI X\\x1B[2J\\x0D\\x0A, serial \\x07)"}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST(StableNames, FiledByDirectoryInTheirOrderOthersLeftOut) {
  SerialPort port;
  // Two entries are near misses: by-idx begins like by-id but is another directory, and
  // "/dev/serial/by-path" is the directory itself with no name in it. A bare prefix test without
  // the closing slash would let both in.
  AddStableNames({"/dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0",
                  "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0",
                  "/dev/gps0",
                  "/dev/serial/by-id/usb-second",
                  "/dev/serial/by-idx/not-this",
                  "/dev/serial/by-path"},
                 port);
  // The two by-id names keep the order of the input, even with other entries between them.
  EXPECT_EQ(port.byId, (std::vector<std::string>{"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0",
                                                 "/dev/serial/by-id/usb-second"}));
  EXPECT_EQ(port.byPath, (std::vector<std::string>{"/dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0"}));
}

TEST(DescribePorts, StaysOneListForTheHints) {
  SerialPort emulated{"/dev/pts/3", true, {}, {}, std::nullopt};
  // The adapter appears by its path alone, without links or USB details, which keeps the list
  // short enough for a hint.
  EXPECT_EQ(DescribePorts({FtdiAdapter(), emulated}), "/dev/ttyUSB0, /dev/pts/3 (emulated)");
  // No ports give an empty text rather than a placeholder.
  EXPECT_EQ(DescribePorts({}), "");
}

SerialPort Uart() { return SerialPort{"/dev/ttyS0", false, {}, {}, std::nullopt}; }
SerialPort Emulated(const char* path) { return SerialPort{path, true, {}, {}, std::nullopt}; }
SerialPort SecondAdapter() {
  // Differs from the first adapter in path and USB serial; the stable links are still those of the
  // first, which matters to PortLine's text but not to the choice.
  return With(FtdiAdapter(), [](SerialPort& p) { p.path = "/dev/ttyUSB1"; p.usb->serial = "D4E5F6"; });
}

struct AutoCase {
  const char* name;
  std::vector<SerialPort> ports;
  const char* chosen;   // nullptr: no choice, a usage failure
  // The default lets rows that expect a choice end after the chosen path.
  const char* message = "";  // of the failure
  std::vector<std::string> hints{};
};

class AutoPortTest : public ::testing::TestWithParam<AutoCase> {};

// What `--port auto` takes is decided from the discovered ports alone: an
// adapter over an emulator, and never a guess between two.
TEST_P(AutoPortTest, TakesTheOneAdapterElseTheOneEmulatorElseNames) {
  // A row expects either a choice or a failure. On a choice the test returns early, so message and
  // hints are compared for failures alone, and there the chosen port is left unchecked.
  const AutoCase& c = GetParam();
  SerialPort chosen;
  const Failure failure = ChooseAutoPort(c.ports, chosen);
  if (c.chosen != nullptr) {
    EXPECT_FALSE(failure.failed()) << failure.message;
    EXPECT_EQ(chosen.path, c.chosen);
    return;
  }
  EXPECT_EQ(failure.code, ExitCode::kUsage);
  EXPECT_EQ(failure.message, c.message);
  EXPECT_EQ(failure.hints, c.hints);
}

// Shared by the two rows that find neither adapter nor emulator, where it is the last hint.
const char* const kDoctorHint = "'tidewren-cli doctor' checks the cable's set-up: ports, permissions, drivers, services";

// The adapters are counted first: one wins whatever else is present, and two fail even with a
// single emulator beside them. Emulators count when there is no adapter, by the same rule of
// exactly one. A plain UART is not taken even when it is the sole port; it is named in a hint
// instead. When there are several candidates, the hints hold one line for each of them and leave
// out the other kinds of port.
INSTANTIATE_TEST_SUITE_P(
    Table, AutoPortTest,
    ::testing::Values(
        AutoCase{"TheAdapterOverEmulatorsAndUarts", {Emulated("/dev/pts/3"), Uart(), FtdiAdapter()}, "/dev/ttyUSB0"},
        AutoCase{"TheEmulatorWithoutAdapter", {Uart(), Emulated("/dev/pts/3")}, "/dev/pts/3"},
        AutoCase{"TwoAdapters",
                 {FtdiAdapter(), Emulated("/dev/pts/3"), SecondAdapter()},
                 nullptr,
                 "--port auto found 2 USB serial adapters; name one with --port PORT",
                 {PortLine(FtdiAdapter()), PortLine(SecondAdapter())}},
        AutoCase{"TwoEmulatorsWithoutAdapter",
                 {Emulated("/dev/pts/3"), Uart(), Emulated("/dev/pts/4")},
                 nullptr,
                 "--port auto found no USB serial adapter but 2 running emulators; name one with --port PORT",
                 {"/dev/pts/3 (emulated)", "/dev/pts/4 (emulated)"}},
        AutoCase{"OnlyAUart",
                 {Uart()},
                 nullptr,
                 "--port auto found no USB serial adapter and no running emulator",
                 {"name the port with --port PORT; the serial ports on this machine: /dev/ttyS0", kDoctorHint}},
        AutoCase{"Nothing", {}, nullptr, "--port auto found no USB serial adapter and no running emulator",
                 {kDoctorHint}}),
    [](const ::testing::TestParamInfo<AutoCase>& info) { return std::string(info.param.name); });

TEST(ChosenPortText, NamesTheAdapterOrTheEmulator) {
  // Shorter than PortLine: the links and the serial number are left out, and one space precedes
  // the bracket.
  EXPECT_EQ(ChosenPortText(FtdiAdapter()), "/dev/ttyUSB0 (USB 0403:6001 FTDI FT232R USB UART)");
  EXPECT_EQ(ChosenPortText(Emulated("/dev/pts/3")), "/dev/pts/3 (emulated)");
}

struct BarCase {
  bool quiet;
  bool terminal;
  // nullptr stands for an unset TERM, which does not forbid the bar.
  const char* term;
  bool drawn;
};

TEST(ProgressBarAllowed, OnlyOnATerminalThatTakesEscapes) {
  // Quiet mode or an output that is no terminal rules the bar out whatever TERM says. "dumb" is
  // matched as a whole word, so "dumber" still gets a bar.
  const BarCase cases[] = {
      {false, true, "xterm-256color", true}, {false, true, "linux", true},  {false, true, nullptr, true},
      {false, true, "dumb", false},          {false, false, "xterm", false}, {false, false, "dumb", false},
      {true, true, "xterm", false},          {false, true, "dumber", true},
  };
  for (const BarCase& c : cases) {
    // Terminal state and TERM are passed in as arguments, so the table gives the same result
    // wherever the tests run.
    EXPECT_EQ(Console::BarAllowed(c.quiet, c.terminal, c.term), c.drawn)
        << "quiet " << c.quiet << ", terminal " << c.terminal << ", TERM " << (c.term ? c.term : "(unset)");
  }
}

}  // namespace
}  // namespace tidewren::cli
