/*
 * Translates line settings into termios flags and back through one baud table, so a rate that can
 * be applied can also be read back. Both directions work only on the records they are given and
 * touch no port.
 */
#include "link/serial/termios_settings_posix.h"

namespace tidewren::serial {

namespace {

struct BaudPair {
  std::uint32_t rate;
  speed_t code;
};
constexpr BaudPair kBauds[] = {
    {50, B50},       {75, B75},       {110, B110},     {134, B134},     {150, B150},
    {200, B200},     {300, B300},     {600, B600},     {1200, B1200},   {1800, B1800},
    {2400, B2400},   {4800, B4800},   {9600, B9600},   {19200, B19200}, {38400, B38400},
    {57600, B57600}, {115200, B115200}, {230400, B230400},
};

bool BaudCode(std::uint32_t rate, speed_t& code) {
  for (const auto& b : kBauds) {
    if (b.rate == rate) {
      code = b.code;
      return true;
    }
  }
  return false;
}

std::uint32_t BaudRate(speed_t code) {
  for (const auto& b : kBauds) {
    if (b.code == code) return b.rate;
  }
  // No termios code in the table has rate 0, so 0 tells the caller that the speed is not one of
  // these.
  return 0;
}

}  // namespace

bool ApplyToTermios(const LineSettings& s, termios& t) {
  speed_t speed{};
  // Checked before the first change, so a refused rate leaves `t` as it was.
  if (!BaudCode(s.BaudRate, speed)) return false;
  cfsetispeed(&t, speed);
  cfsetospeed(&t, speed);
  // The lines below only OR bits in, so the old ones must go first: CSIZE is a field of several
  // bits, and a leftover size would mix with the new one.
  t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  // CLOCAL ignores the modem control lines, so a missing carrier does not hold up the port; CREAD
  // turns the receiver on.
  t.c_cflag |= CLOCAL | CREAD;
  switch (s.ByteSize) {
    case 5: t.c_cflag |= CS5; break;
    case 6: t.c_cflag |= CS6; break;
    case 7: t.c_cflag |= CS7; break;
    default: t.c_cflag |= CS8; break;
  }
  // PARODD only chooses the kind, so odd parity needs PARENB as well; a parity that is neither odd
  // nor even leaves both off.
  if (s.Parity == kOddParity) t.c_cflag |= PARENB | PARODD;
  if (s.Parity == kEvenParity) t.c_cflag |= PARENB;
  if (s.StopBits == kTwoStopBits) t.c_cflag |= CSTOPB;
  if (s.fOutxCtsFlow) t.c_cflag |= CRTSCTS;
  t.c_iflag &= ~(INPCK | IXON | IXOFF | IXANY | PARMRK | ISTRIP | IGNBRK | BRKINT | INLCR |
                 IGNCR | ICRNL);
  if (s.fParity) t.c_iflag |= INPCK;
  if (s.fOutX) t.c_iflag |= IXON;
  if (s.fInX) t.c_iflag |= IXOFF;
  // Raw transfer: no line editing, no echo, no translation.
  t.c_lflag &= ~(ICANON | ECHO | ECHOE | ECHONL | ISIG | IEXTEN);
  t.c_oflag &= ~OPOST;
  t.c_cc[VMIN] = 1;  // with O_NONBLOCK: EAGAIN when empty, 0 only when the line hung up
  t.c_cc[VTIME] = 0;
  return true;
}

void ReadTermios(const termios& t, LineSettings& s) {
  s.BaudRate = BaudRate(cfgetospeed(&t));
  switch (t.c_cflag & CSIZE) {
    case CS5: s.ByteSize = 5; break;
    case CS6: s.ByteSize = 6; break;
    case CS7: s.ByteSize = 7; break;
    default: s.ByteSize = 8; break;
  }
  // PARODD counts only while PARENB is set; alone it reads back as no parity.
  s.Parity = (t.c_cflag & PARENB) ? ((t.c_cflag & PARODD) ? kOddParity : kEvenParity) : kNoParity;
  s.StopBits = (t.c_cflag & CSTOPB) ? kTwoStopBits : kOneStopBit;
  s.fParity = (t.c_iflag & INPCK) != 0;
  s.fOutxCtsFlow = (t.c_cflag & CRTSCTS) != 0;
  s.fOutX = (t.c_iflag & IXON) != 0;
  s.fInX = (t.c_iflag & IXOFF) != 0;
}

}  // namespace tidewren::serial
