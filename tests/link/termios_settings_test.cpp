// The termios record the POSIX serial service applies for the line settings,
// read without a port: a pseudo-terminal would drop the parity.
#include "link/serial/termios_settings_posix.h"

#include <gtest/gtest.h>

namespace tidewren::testing {
namespace {

using serial::LineSettings;

// 2400 baud 8-O-1 with parity checking, as the link opens a port.
LineSettings LinkLine() {
  LineSettings s;
  s.BaudRate = 2400;
  s.ByteSize = 8;
  s.Parity = serial::kOddParity;
  s.StopBits = serial::kOneStopBit;
  s.fParity = true;
  return s;
}

// A record as a terminal might hand it over: cooked, echoing, hanging up on close.
termios Found() {
  termios t{};
  cfsetispeed(&t, B9600);
  cfsetospeed(&t, B9600);
  t.c_cflag = CS7 | PARENB | CSTOPB | HUPCL | CRTSCTS;
  t.c_iflag = ICRNL | IXON | ISTRIP;
  t.c_lflag = ICANON | ECHO | ISIG;
  t.c_oflag = OPOST;
  return t;
}

TEST(TermiosSettings, EachParityAndFrameAsTheSettingsSayAndTheRestRaw) {
  struct Case {
    const char* name;
    std::uint8_t parity;
    int byteSize;
    std::uint8_t stopBits;
    tcflag_t cflag;  // of CSIZE | PARENB | PARODD | CSTOPB
  } cases[] = {
      {"odd", serial::kOddParity, 8, serial::kOneStopBit, CS8 | PARENB | PARODD},
      {"even", serial::kEvenParity, 8, serial::kOneStopBit, CS8 | PARENB},
      {"none", serial::kNoParity, 8, serial::kOneStopBit, CS8},
      {"seven bits, two stop bits", serial::kOddParity, 7, serial::kTwoStopBits, CS7 | PARENB | PARODD | CSTOPB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineSettings s = LinkLine();
    s.Parity = c.parity;
    s.ByteSize = static_cast<std::uint8_t>(c.byteSize);
    s.StopBits = c.stopBits;
    termios t = Found();
    ASSERT_TRUE(ApplyToTermios(s, t));
    EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | PARODD | CSTOPB), c.cflag);
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B2400));
    EXPECT_EQ(cfgetispeed(&t), static_cast<speed_t>(B2400));
    EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD | HUPCL), static_cast<tcflag_t>(CLOCAL | CREAD | HUPCL)) << "HUPCL kept as found";
    EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(t.c_iflag, static_cast<tcflag_t>(INPCK));
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_cc[VMIN], 1);
    EXPECT_EQ(t.c_cc[VTIME], 0);

    LineSettings read;
    ReadTermios(t, read);
    EXPECT_EQ(read.BaudRate, 2400u);
    EXPECT_EQ(read.Parity, c.parity);
    EXPECT_EQ(read.ByteSize, c.byteSize);
    EXPECT_EQ(read.StopBits, c.stopBits);
    EXPECT_TRUE(read.fParity);
    EXPECT_FALSE(read.fOutxCtsFlow || read.fOutX || read.fInX);
  }
}

TEST(TermiosSettings, ABaudRateWithoutACodeIsRefused) {
  LineSettings s = LinkLine();
  s.BaudRate = 2401;
  termios t = Found();
  EXPECT_FALSE(ApplyToTermios(s, t));
}

}  // namespace
}  // namespace tidewren::testing
