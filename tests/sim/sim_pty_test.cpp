// tidewren-sim on a pseudo-terminal, in real time, through the POSIX serial
// service of the link: a probe, a write-enable and a write, within their wire
// times, and the saved memory image holding the byte written.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>

#include "link/serial/serial_port.h"
#include "sim/announce.h"
#include "tests/support/file_contents.h"
#include "tests/support/sim_process.h"
#include "tests/support/temp_dir.h"

namespace tidewren::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;
using tidewren::testing::ReadFileBytes;
using tidewren::testing::SimProcess;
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

}  // namespace
}  // namespace tidewren::sim
