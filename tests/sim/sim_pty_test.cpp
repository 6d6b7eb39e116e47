// tidewren-sim on a pseudo-terminal, in real time, through the POSIX serial
// service of the link: a probe, a write-enable and a write, within their wire
// times, and the saved memory image holding the byte written. On Linux also
// the exclusive mode (TIOCEXCL) a client sets, as the link does: cleared once
// no client holds the port, however the last one went, and kept while one does.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <termios.h>
#include <optional>

#include "link/serial/serial_port.h"
#include "ports/announce.h"
#include "tests/support/file_contents.h"
#include "tests/support/pty_pair.h"
#include "sim/process/sim_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged.h"

namespace tidewren::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;
using tidewren::ports::AnnouncedPorts;
using tidewren::ports::PortAnnouncement;
using tidewren::ports::ReadAnnouncements;
using tidewren::testing::ReadFileBytes;
using tidewren::sim::SimProcess;
using tidewren::testing::TempDir;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr double kByteMs = 11.0 * 1000.0 / 2400.0;
constexpr int kLatencyMs = 5;

class SimOnPty : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);  // the child inherits it
    sim_.emplace(std::vector<std::string>{"--save", Image(), "--link", Link(), "--latency",
                                          std::to_string(kLatencyMs)});
    port_ = sim_->port();
  }
  void TearDown() override {
    if (handle_ != serial::kNoPort) backend_.Close(handle_);
  }

  std::string Image() const { return dir_.File("image.bin"); }
  std::string Link() const { return dir_.File("divecomputer"); }

  void OpenPort(const std::string& name) {
    handle_ = backend_.Open(name.c_str());
    ASSERT_NE(handle_, serial::kNoPort) << "error " << backend_.LastError();
    serial::LineSettings s;
    ASSERT_TRUE(backend_.GetSettings(handle_, s));
    s.BaudRate = 2400;
    s.ByteSize = 8;
    s.Parity = serial::kOddParity;
    s.StopBits = serial::kOneStopBit;
    s.fBinary = true;
    s.fRtsControl = serial::kRtsDisable;
    s.fDtrControl = serial::kDtrEnable;
    ASSERT_TRUE(backend_.SetSettings(handle_, s));
    // A read of n bytes returns when all have come, or after 900 + 80 n ms.
    ASSERT_TRUE(backend_.SetTimeouts(handle_, {0, 80, 900, 0, 0}));
  }

  void ClosePort() {
    EXPECT_TRUE(backend_.Close(handle_));
    handle_ = serial::kNoPort;
  }

  // Sends a packet and reads a reply of `length` bytes; returns it and the time taken.
  Bytes Exchange(const Bytes& packet, std::uint32_t length, double& elapsedMs) {
    const auto start = steady_clock::now();
    std::uint32_t written = 0;
    EXPECT_TRUE(backend_.Write(handle_, packet.data(), static_cast<std::uint32_t>(packet.size()), written));
    EXPECT_EQ(written, packet.size());
    Bytes reply(length);
    std::uint32_t got = 0;
    EXPECT_TRUE(backend_.Read(handle_, reply.data(), length, got));
    elapsedMs = std::chrono::duration<double, std::milli>(steady_clock::now() - start).count();
    reply.resize(got);
    return reply;
  }

  // The least an exchange can take: the command's bytes after its first, the
  // latency, and every byte of the reply at 2400 baud.
  static double WireFloorMs(std::size_t sent, std::size_t received) {
    return static_cast<double>(sent - 1) * kByteMs + kLatencyMs + static_cast<double>(received) * kByteMs;
  }

  TempDir dir_;
  std::optional<SimProcess> sim_;  // started in SetUp, once XDG_RUNTIME_DIR is set
  std::string port_;
  serial::Backend& backend_ = serial::OperatingSystemBackend();
  serial::Handle handle_ = serial::kNoPort;
};

TEST_F(SimOnPty, AnswersAProbeAndStoresAWriteWithinItsWireTime) {
  EXPECT_EQ(std::filesystem::read_symlink(Link()), port_);
  EXPECT_EQ(AnnouncedPorts(), std::vector<std::string>{Link()});

  OpenPort(port_);
  double ms = 0;
  EXPECT_EQ(Exchange({0x05, 0x00, 0x24, 0x01, 0x20}, 6, ms), (Bytes{0x05, 0x00, 0x24, 0x01, 0x0D, 0x2D}));
  EXPECT_GE(ms, WireFloorMs(5, 6) - 1.0);
  EXPECT_LT(ms, 1000.0);

  EXPECT_EQ(Exchange({0x07, 0xA5, 0xA2}, 3, ms), (Bytes{0x07, 0xA5, 0xA2}));
  EXPECT_GE(ms, WireFloorMs(3, 3) - 1.0);
  EXPECT_LT(ms, 1000.0);

  EXPECT_EQ(Exchange({0x06, 0x00, 0x24, 0x01, 0x0A, 0x29}, 5, ms), (Bytes{0x06, 0x00, 0x24, 0x01, 0x23}));
  EXPECT_GE(ms, WireFloorMs(6, 5) - 1.0);
  EXPECT_LT(ms, 1000.0);

  const Bytes saved = ReadFileBytes(Image());
  ASSERT_EQ(saved.size(), 65536u);
  EXPECT_EQ(saved[0x24], 0x0A);

  // The port can be closed and opened again, here through the symlink.
  ClosePort();
  OpenPort(Link());
  EXPECT_EQ(Exchange({0x05, 0x00, 0x24, 0x01, 0x20}, 6, ms), (Bytes{0x05, 0x00, 0x24, 0x01, 0x0A, 0x2A}));
  ClosePort();

  EXPECT_TRUE(sim_->Stop());
  EXPECT_FALSE(std::filesystem::is_symlink(Link())) << "the symlink goes with the emulator";
  EXPECT_TRUE(AnnouncedPorts().empty()) << "and so does the announcement";
}

#if defined(__linux__)

// Patience for the emulator's answers and the children's replies; only a hung
// emulator or child runs into it.
constexpr int kPatienceMs = 10'000;

// Waits for one byte on fd; 0 when none comes.
char Await(int fd) {
  pollfd p{fd, POLLIN, 0};
  char c = 0;
  if (::poll(&p, 1, kPatienceMs) != 1 || ::read(fd, &c, 1) != 1) return 0;
  return c;
}

// Sends a probe through a raw descriptor of the port and checks the reply.
bool Probe(int fd) {
  static const std::uint8_t kProbe[] = {0x05, 0x00, 0x24, 0x01, 0x20};
  static const std::uint8_t kReply[] = {0x05, 0x00, 0x24, 0x01, 0x0D, 0x2D};
  if (::write(fd, kProbe, sizeof kProbe) != static_cast<ssize_t>(sizeof kProbe)) return false;
  std::uint8_t got[sizeof kReply];
  for (std::size_t have = 0; have < sizeof got;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, kPatienceMs) != 1) return false;
    const ssize_t n = ::read(fd, got + have, sizeof got - have);
    if (n <= 0) return false;
    have += static_cast<std::size_t>(n);
  }
  return std::memcmp(got, kReply, sizeof kReply) == 0;
}

int OpenRaw(const std::string& port) { return ::open(port.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC); }

// The terminal's exclusive mode as seen through fd: 1 set, 0 clear, -1 unknown.
int Exclusive(int fd) {
  int on = -1;
  return ::ioctl(fd, TIOCGEXCL, &on) == 0 ? on : -1;
}

// Opens the port as the unprivileged user nobody in a child process: 0 when
// it opened, else the errno.
int OpenAsNobody(const std::string& port) {
  const std::optional<std::string> said = tidewren::testing::RunUnprivileged([&port] {
    const int fd = OpenRaw(port);
    const int error = fd >= 0 ? 0 : errno;
    if (fd >= 0) ::close(fd);
    return std::to_string(error);
  });
  return said ? std::atoi(said->c_str()) : -1;
}

// A client of the port in a child process. It opens the port `descriptors`
// times, getting a probe answered through each before the next open (so the
// emulator takes each open on its own), sets exclusive mode as the link does,
// and holds the port until told to close its descriptors, or killed.
class Client {
 public:
  Client(const std::string& port, int descriptors) {
    int commands[2];
    int replies[2];
    if (::pipe2(commands, O_CLOEXEC) != 0) return;
    if (::pipe2(replies, O_CLOEXEC) != 0) {
      ::close(commands[0]);
      ::close(commands[1]);
      return;
    }
    pid_ = ::fork();
    if (pid_ == 0) Serve(port, descriptors, commands[0], replies[1]);
    ::close(commands[0]);
    ::close(replies[1]);
    commands_ = commands[1];
    replies_ = replies[0];
    ready_ = pid_ > 0 && Await(replies_) == 'r';
  }
  ~Client() {
    Kill();
    if (commands_ >= 0) ::close(commands_);
    if (replies_ >= 0) ::close(replies_);
  }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  bool ready() const { return ready_; }
  // Closes the descriptors without clearing exclusive mode; the process lives on.
  bool CloseDescriptors() { return ::write(commands_, "c", 1) == 1 && Await(replies_) == 'd'; }
  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  [[noreturn]] static void Serve(const std::string& port, int descriptors, int commands, int replies) {
    int fds[2] = {-1, -1};
    char status = 'r';
    for (int i = 0; i < descriptors && i < 2 && status == 'r'; ++i) {
      fds[i] = OpenRaw(port);
      if (fds[i] < 0 || !Probe(fds[i])) status = 'f';
    }
    if (status == 'r' && ::ioctl(fds[0], TIOCEXCL) != 0) status = 'f';
    [[maybe_unused]] ssize_t sent = ::write(replies, &status, 1);
    char command = 0;
    while (::read(commands, &command, 1) == 1) {
      for (int& fd : fds) {
        if (fd >= 0) ::close(fd);
        fd = -1;
      }
      sent = ::write(replies, "d", 1);
    }
    ::_exit(0);
  }

  pid_t pid_ = -1;
  int commands_ = -1;  // our end of the pipe the child reads commands from
  int replies_ = -1;   // our end of the pipe it answers on
  bool ready_ = false;
};

// Stops a child process (SIGSTOP) until it goes, so that everything done in
// the meantime reaches it at once when it continues.
class HeldStill {
 public:
  explicit HeldStill(pid_t pid) : pid_(pid) {
    int status = 0;
    stopped_ = ::kill(pid_, SIGSTOP) == 0 && ::waitpid(pid_, &status, WUNTRACED) == pid_ && WIFSTOPPED(status);
  }
  ~HeldStill() { ::kill(pid_, SIGCONT); }
  HeldStill(const HeldStill&) = delete;
  HeldStill& operator=(const HeldStill&) = delete;
  bool stopped() const { return stopped_; }

 private:
  pid_t pid_;
  bool stopped_ = false;
};

class SimExclusiveMode : public SimOnPty {
 protected:
  void SetUp() override {
    // Root passes exclusive mode, so only a root test can look at it while it
    // is set, and try an ordinary user's open next to it.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to read exclusive mode while it is set";
    SimOnPty::SetUp();
    ASSERT_EQ(::chmod(port_.c_str(), 0666), 0) << "so that nobody may open it but for exclusive mode";
    for (const PortAnnouncement& a : ReadAnnouncements()) {
      if (a.port == port_) emulator_ = static_cast<pid_t>(a.pid);
    }
    ASSERT_GT(emulator_, 0) << "no announcement of " << port_;
  }

  pid_t emulator_ = -1;
};

TEST_F(SimExclusiveMode, IsClearedOnceTheClientHasGoneHoweverItWent) {
  struct Case {
    const char* name;
    int descriptors;
    bool killed;  // else it closes its descriptors and lives on
  };
  // Two descriptors closed together at the kill may reach the emulator as one notice.
  for (const Case c : {Case{"killed", 1, true}, Case{"closes without clearing it", 1, false},
                       Case{"killed holding two descriptors", 2, true}}) {
    SCOPED_TRACE(c.name);
    Client client(port_, c.descriptors);
    ASSERT_TRUE(client.ready());
    int checker = -1;
    {
      // The client goes, then a checker opens (root passes exclusive mode),
      // while the emulator is stopped: it takes both at once and must still
      // see that the client left no one holding the port.
      HeldStill held(emulator_);
      ASSERT_TRUE(held.stopped());
      if (c.killed) {
        client.Kill();
      } else {
        ASSERT_TRUE(client.CloseDescriptors());
      }
      checker = OpenRaw(port_);
    }
    ASSERT_GE(checker, 0) << std::strerror(errno);
    // Answered only once the emulator has taken the notices from before the probe.
    EXPECT_TRUE(Probe(checker));
    EXPECT_EQ(Exclusive(checker), 0);
    EXPECT_EQ(OpenAsNobody(port_), 0) << "an ordinary user's open is not refused";
    ::close(checker);
  }
}

TEST_F(SimExclusiveMode, StaysWhileTheClientHoldsThePortThoughOthersComeAndGo) {
  Client client(port_, 1);
  ASSERT_TRUE(client.ready());
  const int passing = OpenRaw(port_);
  ASSERT_GE(passing, 0) << std::strerror(errno);
  ::close(passing);
  const int checker = OpenRaw(port_);
  ASSERT_GE(checker, 0) << std::strerror(errno);
  EXPECT_TRUE(Probe(checker)) << "answered once the emulator has taken the passing close";
  EXPECT_EQ(Exclusive(checker), 1);
  EXPECT_EQ(OpenAsNobody(port_), EBUSY);
  ::close(checker);
}

#endif  // __linux__


// --port: the emulator serves a terminal that another program made (the far
// end of a virtual machine's serial port, a USB gadget's port, a null-modem
// cable), here the slave of a pair whose master stands in for the host.
termios SettingsOf(int fd) {
  termios t{};
  EXPECT_EQ(::tcgetattr(fd, &t), 0);
  return t;
}

TEST(SimOnDevicePort, AnswersOnTheGivenTerminalAnnouncesNothingAndPutsTheLineBack) {
  TempDir dir;
  ::setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
  testing::PtyPair line;
  // The terminal as the emulator finds it: cooked, echoing, at 9600 baud.
  const int held = ::open(line.PortPath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  termios found = SettingsOf(held);
  found.c_lflag |= ECHO | ICANON;
  found.c_iflag |= ICRNL;
  ::cfsetospeed(&found, B9600);
  ::cfsetispeed(&found, B9600);
  ASSERT_EQ(::tcsetattr(held, TCSANOW, &found), 0);
  found = SettingsOf(held);
  {
    SimProcess sim({"--port", line.PortPath(), "--save", dir.File("image.bin")});
    EXPECT_EQ(sim.port(), line.PortPath());
    EXPECT_TRUE(AnnouncedPorts().empty());
    const termios served = SettingsOf(held);
    EXPECT_EQ(served.c_lflag & (ECHO | ICANON), 0u) << "raw, or the host's bytes would come back";
    EXPECT_EQ(cfgetospeed(&served), B2400);

    line.DeviceWrite({0x05, 0x00, 0x24, 0x01, 0x20});
    EXPECT_EQ(line.DeviceRead(6, 2000), (Bytes{0x05, 0x00, 0x24, 0x01, 0x0D, 0x2D}));
    line.DeviceWrite({0x07, 0xA5, 0xA2});
    EXPECT_EQ(line.DeviceRead(3, 2000), (Bytes{0x07, 0xA5, 0xA2}));
    line.DeviceWrite({0x06, 0x00, 0x24, 0x01, 0x0A, 0x29});
    EXPECT_EQ(line.DeviceRead(5, 2000), (Bytes{0x06, 0x00, 0x24, 0x01, 0x23}));
    EXPECT_TRUE(sim.Stop());
  }
  EXPECT_EQ(ReadFileBytes(dir.File("image.bin")).at(0x24), 0x0A);
  const termios left = SettingsOf(held);
  EXPECT_EQ(left.c_lflag, found.c_lflag) << "the line is left as the emulator found it";
  EXPECT_EQ(left.c_iflag, found.c_iflag);
  EXPECT_EQ(cfgetospeed(&left), B9600);
  ::close(held);
}

TEST(SimOnDevicePort, WhatIsNoTerminalIsRefused) {
  TempDir dir;
  const std::string errors = dir.File("errors.txt");
  EXPECT_ANY_THROW(SimProcess({"--port", "/dev/null"}, errors));
  std::stringstream said;
  said << std::ifstream(errors).rdbuf();
  EXPECT_NE(said.str().find("/dev/null is no serial port"), std::string::npos) << said.str();
}

}  // namespace
}  // namespace tidewren::sim
