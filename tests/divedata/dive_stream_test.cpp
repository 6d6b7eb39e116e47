// The dive download over scripted streams that no well-behaved computer
// sends: a dive ending on a full packet and then the end packet, and dives
// that cannot be read from the bytes they brought.
#include "divedata_fixture.h"
#include "divedata/dive_state.h"
#include "divedata/dive_download.h"
#include "link/memory.h"

namespace tidewren::testing {
namespace {


// A well-formed dive on the wire: trailer 01 02 03 04, marker, profile, header.
Bytes GoodDive(std::uint8_t tag) {
  Bytes wire{0x04, 0x03, 0x02, 0x01, 0x80, 0x33, 0x22, 0x11};
  for (int i = 0; i < 14; ++i) wire.push_back(static_cast<std::uint8_t>(tag + i));
  return wire;
}

TEST(DiveStream, AFullLastPacketFollowedByTheEndPacketEndsTheDownload) {
  ScriptedBench b;
  ASSERT_TRUE(b.Connect());
  const Bytes unfinished(64, 0x80);  // two full packets, then the end
  b.Answer({DivePackets(GoodDive(0xA0), 0x08), Concat({DivePackets(unfinished, 0x09), EndPacket(0x09)})});

  EXPECT_EQ(sAPI_DownloadDives(&b.data), 1);
  EXPECT_EQ(b.notices.StatusTexts(), (std::vector<std::string>{"Download Complete"}));
  EXPECT_EQ(divedata::Dives().EndOfDives, 1);
  EXPECT_EQ(b.sim.WrittenBytes().size(), 2u);
  const auto records = Records(b.data);
  ASSERT_EQ(records.size(), 1u) << "the stacked bytes of the unfinished dive are not read";
  EXPECT_EQ(b.data.DiveCount, 1);
  EXPECT_EQ(ProfileOf(*records[0]), (Bytes{0x11, 0x22, 0x33}));
  EXPECT_EQ(sAPI_Error(), SAPI_ERROR_NONE);
}

TEST(DiveStream, TimeoutsThatCannotBeSetFailTheRequestWithoutEndingTheDives) {
  ScriptedBench b;
  ASSERT_TRUE(b.Connect());
  b.Answer({EndPacket(0x08)});
  b.sim.FailNext(Op::kSetTimeouts, 22);
  EXPECT_EQ(divedata::RequestDive(divedata::kFirstDiveCommand), 0) << "a failure, not the end of the dives";
  EXPECT_EQ(divedata::Dives().EndOfDives, 0);
  EXPECT_EQ(sAPI_Error(), SAPI_ERROR_SYSTEM);
  EXPECT_EQ(sAPI_ExtendedError(), 22u);
}

TEST(DiveStream, ADiveThatCannotBeReadEndsTheDownloadWithUnderflow) {
  const Bytes header(14, 0x80);  // 0x80 in the header is no marker
  const struct {
    const char* what;
    Bytes wire;
  } cases[] = {
      {"one byte", {0x42}},
      {"header only", header},
      {"18 bytes", Concat({{0x01, 0x02, 0x03, 0x80}, header})},
      {"no marker below the header", Concat({Bytes(45, 0x21), header})},
      {"marker too near the start", Concat({{0x01, 0x02, 0x80}, Bytes(20, 0x21), header})},
      // Without a check the last bytes left on the stack would read as a good dive.
      {"more bytes than the stack holds", Concat({Bytes(6600, 0x21), GoodDive(0x10)})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedBench b;
    ASSERT_TRUE(b.Connect());
    // The caller already holds a dive; this download brings one good dive,
    // then the bad one, then more that must not be asked for.
    ASSERT_TRUE(c.wire.size() % 32 != 0);
    b.Answer({DivePackets(GoodDive(0xA0), 0x08), DivePackets(c.wire, 0x09), DivePackets(GoodDive(0xB0), 0x09),
              EndPacket(0x09)});

    EXPECT_EQ(sAPI_DownloadDives(&b.data), 0);
    EXPECT_EQ(sAPI_Error(), SAPI_ERROR_STACK_UNDERFLOW);
    EXPECT_EQ(b.notices.StatusTexts(), (std::vector<std::string>{"Stack Underflow"}));
    EXPECT_EQ(b.sim.WrittenBytes().size(), 2u);
    const auto records = Records(b.data);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->Header[0], 0xA0 + 13);
    EXPECT_EQ(b.data.DiveCount, 0);
    EXPECT_EQ(link::Memory().ExtendedAddressAccess, 0);
  }
}

}  // namespace
}  // namespace tidewren::testing
