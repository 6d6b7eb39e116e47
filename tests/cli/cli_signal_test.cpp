// tidewren-cli stopped by a signal in the middle of a dive download, in real
// time against tidewren-sim: the port's settings and exclusive mode are as
// they were before, the exit status is 128 + the signal, the dives that came
// before the signal are written, and the next run opens the port at once.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/json_reader.h"
#include "sim/dive_log.h"
#include "sim/timing.h"
#include "tests/cli/processes.h"


namespace tidewren::cli::testing {
namespace {

using namespace std::chrono_literals;

// The port's terminal settings and its exclusive-use flag.
struct PortState {
  termios settings{};
  int exclusive = -1;
};

PortState ReadPortState(const std::string& port) {
  PortState state;
  const int fd = ::open(port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return state;
  ::tcgetattr(fd, &state.settings);
  ::ioctl(fd, TIOCGEXCL, &state.exclusive);
  ::close(fd);
  return state;
}

// Gives the port settings that no run of the link would leave behind, so
// that putting them back is visible.
void SetDistinctSettings(const std::string& port) {
  const int fd = ::open(port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  termios t{};
  ASSERT_EQ(::tcgetattr(fd, &t), 0);
  ::cfsetspeed(&t, B9600);
  t.c_lflag |= ICANON | ECHO;
  t.c_iflag |= ICRNL;
  t.c_cc[VMIN] = 3;
  ASSERT_EQ(::tcsetattr(fd, TCSANOW, &t), 0);
  ::close(fd);
}

void ExpectSameState(const PortState& before, const PortState& after) {
  EXPECT_EQ(after.settings.c_iflag, before.settings.c_iflag);
  EXPECT_EQ(after.settings.c_oflag, before.settings.c_oflag);
  EXPECT_EQ(after.settings.c_cflag, before.settings.c_cflag);
  EXPECT_EQ(after.settings.c_lflag, before.settings.c_lflag);
  EXPECT_EQ(::cfgetospeed(&after.settings), ::cfgetospeed(&before.settings));
  EXPECT_EQ(std::memcmp(after.settings.c_cc, before.settings.c_cc, sizeof before.settings.c_cc), 0);
  EXPECT_EQ(after.exclusive, 0) << "exclusive mode must end with the run";
  EXPECT_EQ(before.exclusive, 0);
}

std::string Hex(const std::uint8_t* bytes, std::size_t count) {
  std::string text;
  char pair[3];
  for (std::size_t i = 0; i < count; ++i) {
    std::snprintf(pair, sizeof pair, "%02X", bytes[i]);
    text += pair;
  }
  return text;
}

constexpr std::size_t kDives = 20;
constexpr std::uint64_t kDiveSeed = 4;

class CliStopSignal : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { ::setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1); }
  TempDir dir_;
};

TEST_P(CliStopSignal, ThePortIsPutBackAndTheDivesSoFarAreKept) {
  const int signal = GetParam();
  const bool viaPipe = signal == SIGPIPE;
  // SIGPIPE comes from writing the result, so that run downloads to its end.
  SimProcess sim({"--dives", viaPipe ? "1" : std::to_string(kDives), "--dive-seed", std::to_string(kDiveSeed)});
  SetDistinctSettings(sim.port());
  const PortState before = ReadPortState(sim.port());

  const std::string output = dir_.File("dives.json");
  const std::string errors = dir_.File("stderr.txt");
  std::vector<std::string> args{"dives", "--port", sim.port()};
  if (!viaPipe) args.insert(args.end(), {"--output", output});
  BackgroundCli cli(args, errors, viaPipe ? BackgroundCli::Stdout::kClosedPipe : BackgroundCli::Stdout::kDevNull);
  ASSERT_TRUE(cli.started());
  ASSERT_TRUE(WaitForText(errors, "Comm Opened Successfully!", 20s)) << ReadFileText(errors);
  if (!viaPipe) {
    std::this_thread::sleep_for(4s);  // long enough for the first dives, far from the last
    cli.Signal(signal);
  }
  const int status = cli.Wait(viaPipe ? 60s : 10s);
  ASSERT_NE(status, -1) << "the program must end soon after the signal";
  ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself instead of stopping in order";
  EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
  ExpectSameState(before, ReadPortState(sim.port()));

  const std::string said = ReadFileText(errors);
  if (viaPipe) {
    EXPECT_EQ(said.find("tidewren-cli:"), std::string::npos) << "nothing more after SIGPIPE:\n" << said;
  } else {
    EXPECT_NE(said.find("stopped by"), std::string::npos) << said;
    JsonValue result;
    std::string error;
    ASSERT_TRUE(ParseJson(ReadFileText(output), result, error)) << error;
    EXPECT_FALSE(result.Find("complete")->boolean);
    const auto& dives = result.Find("dives")->items;
    EXPECT_EQ(result.Find("count")->number, static_cast<std::int64_t>(dives.size()));
    ASSERT_GE(dives.size(), 1u);
    ASSERT_LT(dives.size(), kDives);
    const auto expected = sim::ExpectedDecoding(sim::GenerateDiveLog(kDiveSeed, kDives));
    for (std::size_t i = 0; i < dives.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(dives[i].Find("header")->text, Hex(expected[i].header.data(), expected[i].header.size()));
      EXPECT_EQ(dives[i].Find("profile")->text, Hex(expected[i].profile.data(), expected[i].profile.size()));
    }
  }

  // The next run is neither refused as busy nor confused by leftovers.
  const ProcessResult probe = RunCli({"probe", "--port", sim.port()});
  EXPECT_EQ(probe.exitCode, 0) << probe.err;
}

// A dive computer goes on sending the dive it has started when the host stops
// listening. A probe run right after an interrupted download must find the
// interface all the same, though the first of its probes meet that tail.
class CliAfterInterruptedDownload : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1); }
  TempDir dir_;
};

// The emulator's log: each packet's line starts with its time in seconds and
// its direction, then its bytes in hex, then two spaces and their meaning.
struct LoggedPacket {
  double seconds = 0;
  bool fromHost = false;
  std::size_t bytes = 0;
  std::string hex;
};

std::vector<LoggedPacket> ReadLog(const std::string& file) {
  std::vector<LoggedPacket> packets;
  std::istringstream lines(ReadFileText(file));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    LoggedPacket p;
    std::string direction;
    if (!(words >> p.seconds >> direction) || (direction != "in" && direction != "out")) continue;
    p.fromHost = direction == "in";
    std::string word;
    while (words >> word && word.size() == 2 && std::isxdigit(static_cast<unsigned char>(word[0])) &&
           std::isxdigit(static_cast<unsigned char>(word[1]))) {
      p.hex += (p.bytes++ == 0 ? "" : " ") + word;
    }
    packets.push_back(p);
  }
  return packets;
}

// A seed whose second generated dive takes at least `bytes` on the wire.
std::uint64_t SeedWithLongSecondDive(std::size_t bytes) {
  for (std::uint64_t seed = 1;; ++seed) {
    if (sim::WireBytes(sim::GenerateDiveLog(seed, 2)[1]).size() >= bytes) return seed;
  }
}

TEST_F(CliAfterInterruptedDownload, AProbeRightAfterwardsFindsTheModel) {
  const std::string log = dir_.File("sim.log");
  const std::uint64_t seed = SeedWithLongSecondDive(500);
  SimProcess sim({"--dives", "2", "--dive-seed", std::to_string(seed), "--log"}, log);
  const std::string errors = dir_.File("stderr.txt");
  BackgroundCli cli({"dives", "--port", sim.port(), "--output", dir_.File("dives.json")}, errors);
  ASSERT_TRUE(cli.started());

  // The request for the second dive: the emulator logs it and, at once, every
  // packet of its answer with the time its first byte arrives.
  ASSERT_TRUE(WaitForText(log, "09 A5", 30s)) << ReadFileText(log);
  const auto seen = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(100ms);  // the answer's lines follow the request's
  const std::vector<LoggedPacket> packets = ReadLog(log);
  const auto request = std::find_if(packets.begin(), packets.end(),
                                     [](const LoggedPacket& p) { return p.fromHost && p.hex.rfind("09 A5", 0) == 0; });
  ASSERT_NE(request, packets.end());
  ASSERT_FALSE(packets.back().fromHost);
  const double streamEnd = packets.back().seconds + static_cast<double>(packets.back().bytes - 1) * sim::kByteTimeNs / 1e9;
  const double stream = streamEnd - request->seconds;
  ASSERT_GT(stream, 1.5) << "the dive must stream long enough to be cut in the middle";

  // Stopped with about half a second of the dive still to come.
  std::this_thread::sleep_until(seen + std::chrono::milliseconds(static_cast<int>((stream - 0.5) * 1000)));
  cli.Signal(SIGINT);
  const int status = cli.Wait(10s);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGINT);

  const ProcessResult probe = RunCli({"probe", "--port", sim.port()});
  EXPECT_EQ(probe.exitCode, 0) << probe.err;
  EXPECT_EQ(probe.out, "Gekko\n");
}

INSTANTIATE_TEST_SUITE_P(Signals, CliStopSignal, ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGPIPE),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(sigabbrev_np(info.param));
                         });

// SIGINT while set-model waits for the write's reply (the emulator answers
// late): the write has gone out, so the run stops at once, reads nothing
// back, and says that the write may have reached the dive computer, how to
// see what it holds and how to put back what it held.
class CliStopAfterTheWrite : public CliAfterInterruptedDownload {};

TEST_F(CliStopAfterTheWrite, SaysTheWriteMayHaveReachedTheDiveComputer) {
  ::setenv("XDG_DATA_HOME", dir_.File("data").c_str(), 1);  // the backup
  const std::string log = dir_.File("sim.log");
  SimProcess sim({"--latency", "1500", "--log"}, log);
  const std::string errors = dir_.File("stderr.txt");
  BackgroundCli cli({"set-model", "--port", sim.port(), "vyper"}, errors);
  ASSERT_TRUE(cli.started());
  ASSERT_TRUE(WaitForText(log, "06 00 24 01 0A 29", 30s)) << ReadFileText(log);
  cli.Signal(SIGINT);
  const auto signalled = std::chrono::steady_clock::now();
  const int status = cli.Wait(5s);
  ASSERT_NE(status, -1) << "the program must end soon after the signal";
  EXPECT_LT(std::chrono::steady_clock::now() - signalled, 1s) << "no read-back after a stop";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGINT);
  const std::string said = ReadFileText(errors);
  const std::string backupStatus = "Backed up the bytes about to be written: ";
  const std::size_t at = said.find(backupStatus);
  ASSERT_NE(at, std::string::npos) << said;
  const std::string backup = said.substr(at + backupStatus.size(), said.find('\n', at) - at - backupStatus.size());
  EXPECT_NE(said.find("tidewren-cli: stopped by SIGINT"), std::string::npos) << said;
  EXPECT_NE(said.find("hint: the write went out before the stop and may have reached the dive computer; "
                      "'tidewren-cli probe --port " + sim.port() + "' shows what it holds; 'tidewren-cli undo --port " +
                      sim.port() + " " + backup + "' writes back what it held"),
            std::string::npos)
      << said;
  std::vector<LoggedPacket> commands = ReadLog(log);
  std::erase_if(commands, [](const LoggedPacket& p) { return !p.fromHost; });
  ASSERT_FALSE(commands.empty());
  EXPECT_EQ(commands.back().hex, "06 00 24 01 0A 29") << "the write was the last command sent";
}

}  // namespace
}  // namespace tidewren::cli::testing
