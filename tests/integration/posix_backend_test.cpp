// The POSIX serial service on real pseudo-terminals. Times are checked with
// generous bounds: these tests show the regimes, not the machine's latency.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "link/serial/serial_port.h"
#include "link/serial/stop_request.h"
#include "tests/support/pty_pair.h"

namespace tidewren::testing {
namespace {

using namespace std::chrono;
using serial::Handle;
using serial::kMaxTimeout;
using serial::kNoPort;
using serial::Timeouts;
using Bytes = std::vector<std::uint8_t>;

serial::Backend& Os() { return serial::OperatingSystemBackend(); }

// Opens the port side of a fresh pseudo-terminal for each test and sets it to 2400 baud with odd
// parity; the test plays the device through pty. A test that closes the port itself must set it to
// kNoPort, or TearDown closes the handle a second time.
class PosixBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    port = Os().Open(pty.PortPath().c_str());
    ASSERT_NE(port, kNoPort) << "errno " << Os().LastError();
    serial::LineSettings s;
    ASSERT_TRUE(Os().GetSettings(port, s));
    s.BaudRate = 2400;
    s.Parity = serial::kOddParity;
    s.fBinary = true;
    ASSERT_TRUE(Os().SetSettings(port, s));
  }
  void TearDown() override {
    if (port != kNoPort) Os().Close(port);
  }
  // Reads under the timeouts and returns the bytes and the milliseconds taken.
  std::pair<Bytes, long> TimedRead(const Timeouts& t, std::uint32_t count) {
    EXPECT_TRUE(Os().SetTimeouts(port, t));
    Bytes buf(count);
    std::uint32_t got = 0;
    auto start = steady_clock::now();
    EXPECT_TRUE(Os().Read(port, buf.data(), count, got)) << "errno " << Os().LastError();
    long ms = duration_cast<milliseconds>(steady_clock::now() - start).count();
    // Cut to the count the service reported, so a comparison of the result checks both the number
    // of bytes and their values.
    buf.resize(got);
    return {buf, ms};
  }
  void DeviceWriteAfter(int ms, Bytes bytes) {
    // The bytes are captured by copy because the caller's argument is gone before the delay ends.
    // The thread also uses pty through this, so it must be joined before the fixture goes away.
    writer = std::thread([this, ms, bytes] {
      std::this_thread::sleep_for(milliseconds(ms));
      pty.DeviceWrite(bytes);
    });
  }
  void JoinWriter() {
    // Every DeviceWriteAfter needs a JoinWriter before the next one and before the test ends:
    // assigning to or destroying a std::thread that is still joinable terminates the program.
    if (writer.joinable()) writer.join();
  }

  PtyPair pty;
  Handle port = kNoPort;
  std::thread writer;
};

// With the maximum in the first two fields, a read returns at once with what is waiting, otherwise
// with the first byte to arrive, and empty after 400 ms.
const Timeouts kFirstByte{kMaxTimeout, kMaxTimeout, 400, 0, 0};

TEST_F(PosixBackendTest, FirstByteRegime) {
  pty.DeviceWrite({1, 2});
  // Gives the two bytes time to cross the pseudo-terminal, so that they are already waiting when
  // the read starts.
  std::this_thread::sleep_for(milliseconds(20));
  auto [waiting, t1] = TimedRead(kFirstByte, 5);
  EXPECT_EQ(waiting, (Bytes{1, 2})) << "returns at once with what is waiting";
  EXPECT_LT(t1, 100);

  DeviceWriteAfter(150, {3});
  auto [arrived, t2] = TimedRead(kFirstByte, 5);
  JoinWriter();
  EXPECT_EQ(arrived, Bytes{3});
  // The writer's 150 ms start running before the read's clock does, so the measured wait may be a
  // little shorter. The lower bound shows that the read did wait, the upper one that it ended
  // before the 400 ms limit.
  EXPECT_GE(t2, 120);
  EXPECT_LT(t2, 350) << "returns with the first byte, not at the limit";

  auto [none, t3] = TimedRead(kFirstByte, 5);
  EXPECT_TRUE(none.empty());
  EXPECT_GE(t3, 390);
  EXPECT_LT(t3, 1000);
}

TEST_F(PosixBackendTest, TotalRegime) {
  const Timeouts total{0, 20, 200, 0, 0};  // 200 + 20 x n ms
  DeviceWriteAfter(50, {1, 2, 3});
  auto [all, t1] = TimedRead(total, 3);
  JoinWriter();
  EXPECT_EQ(all, (Bytes{1, 2, 3}));
  // The limit for 3 bytes is 200 + 3 x 20 = 260 ms, so a read that waited it out would fail here.
  EXPECT_LT(t1, 220) << "returns once all have come";

  // One byte of five arrives early. Unlike the first-byte regime, the read must go on waiting for
  // the rest up to the 300 ms limit and then succeed with what it has.
  DeviceWriteAfter(30, {4});
  auto [some, t2] = TimedRead(total, 5);
  JoinWriter();
  EXPECT_EQ(some, Bytes{4});
  EXPECT_GE(t2, 290) << "waits out 200 + 5 x 20 ms";
  EXPECT_LT(t2, 900);
}

TEST_F(PosixBackendTest, AWaitingReadUsesNoProcessorTime) {
  rusage before{}, after{};
  // RUSAGE_THREAD counts the calling thread alone, so other threads of the test program cannot add
  // to the figure.
  getrusage(RUSAGE_THREAD, &before);
  auto [none, ms] = TimedRead({kMaxTimeout, kMaxTimeout, 600, 0, 0}, 4);
  getrusage(RUSAGE_THREAD, &after);
  auto cpuUs = [](const rusage& r) {
    return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000000L + r.ru_utime.tv_usec +
           r.ru_stime.tv_usec;
  };
  EXPECT_TRUE(none.empty());
  // 30,000 microseconds is 5% of the 600 ms wait, while a polling loop without sleep would use
  // nearly all of it.
  EXPECT_LT(cpuUs(after) - cpuUs(before), 30000L) << "a 600 ms wait must block, not spin";
}

TEST_F(PosixBackendTest, AStopRequestEndsTheWaitInProgressAndEveryLaterOne) {
  // Waits far longer than the test may take: only the request can end them.
  ASSERT_TRUE(Os().SetTimeouts(port, {kMaxTimeout, kMaxTimeout, 60'000, 0, 0}));
  // Started after the ASSERT above, since an early return with this thread unjoined would
  // terminate the program. Up to the join only EXPECT checks are used, for the same reason.
  std::thread stopper([] {
    std::this_thread::sleep_for(milliseconds(100));
    serial::RequestStop();
  });
  Bytes buf(4);
  std::uint32_t got = 0;
  const auto start = steady_clock::now();
  EXPECT_FALSE(Os().Read(port, buf.data(), 4, got));
  stopper.join();
  EXPECT_EQ(Os().LastError(), static_cast<std::uint32_t>(EINTR));
  // The request stays in force after it has ended the read, so this pause of 60 s must return
  // early too, and the write below must fail without sending a byte.
  Os().Pause(60'000);
  std::uint32_t written = 0;
  EXPECT_FALSE(Os().Write(port, buf.data(), 4, written));
  EXPECT_EQ(written, 0u);
  // Read and pause would take 60 s each if left to run, so a total below 20 s shows that both were
  // cut short.
  EXPECT_LT(duration_cast<seconds>(steady_clock::now() - start).count(), 20);

  // The request names no port and holds until withdrawn; left standing, it would also end the
  // waits of the tests that follow.
  serial::ClearStop();
  auto [none, ms] = TimedRead(kFirstByte, 4);
  EXPECT_TRUE(none.empty()) << "withdrawn, the line waits as before";
  EXPECT_GE(ms, 390);
}

// SetUp already holds the port, so this is the second open. The failed attempt leaves the first
// handle for TearDown to close.
TEST_F(PosixBackendTest, ASecondOpenOfAHeldPortFails) {
  Handle second = Os().Open(pty.PortPath().c_str());
  EXPECT_EQ(second, kNoPort);
  EXPECT_EQ(Os().LastError(), static_cast<std::uint32_t>(EBUSY));
}

TEST_F(PosixBackendTest, AHangUpFailsTheReadWithASystemCodeAtOnce) {
  pty.HangUp();
  Bytes buf(4);
  std::uint32_t got = 0;
  // The limit for 4 bytes is 900 + 4 x 80 = 1220 ms, so failing within 500 ms shows that the
  // hang-up ended the read and not the timeout.
  ASSERT_TRUE(Os().SetTimeouts(port, {0, 80, 900, 0, 0}));
  auto start = steady_clock::now();
  EXPECT_FALSE(Os().Read(port, buf.data(), 4, got));
  EXPECT_LT(duration_cast<milliseconds>(steady_clock::now() - start).count(), 500);
  EXPECT_NE(Os().LastError(), 0u);
}

TEST_F(PosixBackendTest, ModemLinesOfAPseudoTerminalDoNotFailTheLine) {
  serial::LineSettings s;
  ASSERT_TRUE(Os().GetSettings(port, s));
  for (auto rts : {serial::kRtsEnable, serial::kRtsDisable}) {
    s.fRtsControl = rts;
    // DSR sensitivity is on in the round that raises RTS and off in the one that lowers it. The
    // loop ends with RTS low and sensitivity off, and the write below goes out in that state.
    s.fDsrSensitivity = rts == serial::kRtsEnable;
    s.fDtrControl = serial::kDtrEnable;
    EXPECT_TRUE(Os().SetSettings(port, s)) << "errno " << Os().LastError();
  }
  std::uint32_t written = 0;
  const std::uint8_t probe[] = {0x05, 0x00, 0x24, 0x01, 0x20};
  ASSERT_TRUE(Os().Write(port, probe, 5, written));
  EXPECT_EQ(written, 5u);
  EXPECT_EQ(pty.DeviceRead(5, 1000), Bytes(probe, probe + 5));
}

TEST_F(PosixBackendTest, SettingsAreReadBackAndTheTerminalIsRestoredOnClose) {
  serial::LineSettings s;
  ASSERT_TRUE(Os().GetSettings(port, s));
  EXPECT_EQ(s.BaudRate, 2400u);
  EXPECT_EQ(s.ByteSize, 8);  // (a pseudo-terminal keeps no parity setting)
  // The handle is marked as gone right after the close so that TearDown leaves it alone.
  Os().Close(port);
  port = kNoPort;

  // A fresh open sees the settings the terminal had before our first open.
  PtyPair fresh;
  termios before{};
  {
    // Opened past the service to record the untouched settings. O_NOCTTY keeps the terminal from
    // becoming the test process's controlling terminal.
    int fd = ::open(fresh.PortPath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    tcgetattr(fd, &before);
    ::close(fd);
  }
  Handle h = Os().Open(fresh.PortPath().c_str());
  ASSERT_NE(h, kNoPort);
  serial::LineSettings changed;
  ASSERT_TRUE(Os().GetSettings(h, changed));
  changed.BaudRate = 2400;
  changed.Parity = serial::kOddParity;
  ASSERT_TRUE(Os().SetSettings(h, changed));
  ASSERT_TRUE(Os().Close(h));
  // Read again past the service after the close: speed, control flags and local flags must match
  // those recorded before, though the service had changed the line in between.
  int fd = ::open(fresh.PortPath().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0);
  termios after{};
  tcgetattr(fd, &after);
  ::close(fd);
  EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
}

TEST(PosixBackendOpenTest, AMissingPortFailsWithTheSystemsCode) {
  EXPECT_EQ(Os().Open("/dev/tidewren-no-such-port"), kNoPort);
  EXPECT_EQ(Os().LastError(), static_cast<std::uint32_t>(ENOENT));
}

// Open alone does not tell a file from a serial port; the first request for line settings does,
// with ENOTTY.
TEST(PosixBackendOpenTest, ARegularFileOpensButHasNoLineSettings) {
  char path[] = "/tmp/tidewren-not-a-port-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ::close(fd);
  Handle h = Os().Open(path);
  ASSERT_NE(h, kNoPort);
  serial::LineSettings s;
  EXPECT_FALSE(Os().GetSettings(h, s));
  EXPECT_EQ(Os().LastError(), static_cast<std::uint32_t>(ENOTTY));
  Os().Close(h);
  ::unlink(path);
}

// End of file is no empty wait: a port that reads as end of file (a regular
// file, /dev/null) fails the read with EIO at once, as a hang-up does.
TEST(PosixBackendOpenTest, EndOfFileFailsTheReadWithEio) {
  char path[] = "/tmp/tidewren-not-a-port-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ::close(fd);
  // The cast gives both elements the same type; a char* beside a const char* would leave the
  // list's element type undeduced.
  for (const char* file : {static_cast<const char*>(path), "/dev/null"}) {
    SCOPED_TRACE(file);
    Handle h = Os().Open(file);
    ASSERT_NE(h, kNoPort) << "errno " << Os().LastError();
    // One set from each read regime: end of file has to fail under both instead of counting as a
    // timeout with no bytes.
    for (const Timeouts& t : {kFirstByte, Timeouts{0, 80, 900, 0, 0}}) {
      EXPECT_TRUE(Os().SetTimeouts(h, t));
      Bytes buf(4, 0x55);
      // Starts away from zero so that the check below shows the failed read itself stored the 0.
      std::uint32_t got = 7;
      EXPECT_FALSE(Os().Read(h, buf.data(), 4, got));
      EXPECT_EQ(Os().LastError(), static_cast<std::uint32_t>(EIO));
      EXPECT_EQ(got, 0u);
    }
    Os().Close(h);
  }
  ::unlink(path);
}

}  // namespace
}  // namespace tidewren::testing
