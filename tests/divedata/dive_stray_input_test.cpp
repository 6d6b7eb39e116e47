// Bytes nobody asked for during a dive download, in virtual time: a stray
// byte or a whole stray "no more dives" packet in the pause before each dive
// request, and a late second reply to the probe that opened the port. None
// may be read as the device's answer: the download must be exact.
#include <algorithm>

#include "divedata_fixture.h"
#include "sim/dive_log.h"

namespace tidewren::testing {
namespace {

const sim::DiveLog& Log() {
  static const sim::DiveLog log = sim::GenerateDiveLog(23, 3);
  return log;
}

// The middle of every pause before a dive request, relative to the start of
// the download, learnt from a download of the same log on a clean line.
std::vector<std::int64_t> RequestPauseMiddles() {
  EmulatedBench b;
  EXPECT_TRUE(b.Connect(sim::Memory(), Log()));
  const std::int64_t start = b.sim.NowNs();
  EXPECT_EQ(sAPI_DownloadDives(&b.data), 1);
  return CommandPauseMiddles(b.sim, start);
}

TEST(DiveDownloadStrayInput, BytesInThePauseBeforeEachRequestNeverBecomeTheAnswer) {
  const std::vector<std::int64_t> middles = RequestPauseMiddles();
  ASSERT_EQ(middles.size(), Log().size() + 1);  // one request per dive, one that finds the end

  const struct {
    const char* name;
    Bytes stray;
  } cases[] = {
      {"a zero byte", {0x00}},
      {"a stray end packet of the first request", EndPacket(0x08)},
      {"a stray end packet of the next request", EndPacket(0x09)},
      {"a short stream packet", DivePackets(Bytes(20, 0x11))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EmulatedBench b;
    ASSERT_TRUE(b.Connect(sim::Memory(), Log()));
    const std::int64_t start = b.sim.NowNs();
    for (std::int64_t middle : middles) b.sim.InjectInput(SimulatedLine::kPort, start + middle, c.stray);

    EXPECT_EQ(sAPI_DownloadDives(&b.data), 1);
    EXPECT_EQ(sAPI_Error(), SAPI_ERROR_NONE);
    EXPECT_EQ(b.data.DiveCount, Log().size());
    EXPECT_EQ(DecodedList(b.data), sim::ExpectedDecoding(Log()));
    EXPECT_EQ(b.notices.StatusTexts(), (std::vector<std::string>{"Download Complete"}));
  }
}

TEST(DiveDownloadStrayInput, ALateSecondReplyToTheProbeIsNotReadAsTheFirstDive) {
  EmulatedBench b;
  ASSERT_TRUE(b.Connect(sim::Memory(), Log()));
  // The probe's reply again, arriving after the port was found: 05 00 24 01
  // code checksum, as a device that answered one probe twice would send it.
  const std::uint8_t code = b.device.memory().At(0x24);
  const Bytes probeReply{0x05, 0x00, 0x24, 0x01, code, static_cast<std::uint8_t>(0x05 ^ 0x24 ^ 0x01 ^ code)};
  b.sim.InjectInput(SimulatedLine::kPort, b.sim.NowNs() + serial::Ms(50), probeReply);

  EXPECT_EQ(sAPI_DownloadDives(&b.data), 1);
  EXPECT_EQ(sAPI_Error(), SAPI_ERROR_NONE);
  EXPECT_EQ(b.data.DiveCount, Log().size());
  EXPECT_EQ(DecodedList(b.data), sim::ExpectedDecoding(Log()));
}

}  // namespace
}  // namespace tidewren::testing
