// The dive stack's cells and codes, and reading one stacked dive into a
// record: well-formed dives against the decoding rule, and dives that cannot
// be read from the bytes they brought.
#include <algorithm>

#include "divedata/dive_reader.h"
#include "divedata/dive_stack.h"
#include "divedata_fixture.h"
#include "divedata/dive_state.h"

namespace tidewren::testing {
namespace {

using divedata::PopDiveByte;
using divedata::PushDiveByte;
using divedata::ReadDive;

class DiveStackTest : public DiveDataTest {};

TEST_F(DiveStackTest, TheByteAfterAFullStackLandsInCellZeroAndReportsOverflow) {
  divedata::ResetDiveStack();
  for (int i = 0; i < divedata::kDiveStackTop; ++i) PushDiveByte(static_cast<std::uint8_t>(i));
  EXPECT_EQ(sAPI_Error(), SAPI_ERROR_NONE) << "6553 pushes fit";
  EXPECT_EQ(divedata::Dives().DiveStackPosition, 0);
  EXPECT_EQ(divedata::Dives().DiveStack[divedata::kDiveStackTop], 0);
  EXPECT_EQ(divedata::Dives().DiveStack[1], static_cast<std::uint8_t>(divedata::kDiveStackTop - 1));

  PushDiveByte(0xAB);
  EXPECT_EQ(divedata::Dives().DiveStack[0], 0xAB);
  EXPECT_EQ(sAPI_Error(), SAPI_ERROR_STACK_OVERFLOW);
  EXPECT_EQ(divedata::Dives().DiveStackPosition, divedata::kDiveStackTop);

  PushDiveByte(0xCD);
  EXPECT_EQ(divedata::Dives().DiveStack[divedata::kDiveStackTop], 0xCD) << "further pushes overwrite from the top";
}

TEST_F(DiveStackTest, APopPastTheTopReadsFromCellZeroAndReportsUnderflow) {
  divedata::Dives().DiveStack[0] = 0x11;
  divedata::Dives().DiveStack[1] = 0x22;
  divedata::ResetDiveStack();
  EXPECT_EQ(PopDiveByte(), 0x11);
  EXPECT_EQ(sAPI_Error(), SAPI_ERROR_STACK_UNDERFLOW);
  EXPECT_EQ(divedata::Dives().DiveStackPosition, 0);
  EXPECT_EQ(PopDiveByte(), 0x22);
}

TEST_F(DiveStackTest, BytesComeOffInTheReverseOfTheirArrival) {
  divedata::ResetDiveStack();
  for (std::uint8_t b : {1, 2, 3}) PushDiveByte(b);
  EXPECT_EQ(divedata::StackedByteCount(), 3);
  EXPECT_EQ(PopDiveByte(), 3);
  EXPECT_EQ(PopDiveByte(), 2);
  EXPECT_EQ(PopDiveByte(), 1);
  EXPECT_EQ(sAPI_Error(), SAPI_ERROR_NONE);
}

// What a record should hold for a dive that arrived as r[0..N-1], from the
// rule: header the last 14 last-first; the marker the last 0x80 at or below
// N-15; profile between marker and header last-first; trailer the 4 before
// the marker last-first.
struct Expected {
  Bytes header, profile, trailer;
};
Expected Decode(const Bytes& r) {
  const int n = static_cast<int>(r.size());
  Expected e;
  for (int k = 0; k < 14; ++k) e.header.push_back(r[n - 1 - k]);
  int m = n - 15;
  while (r[m] != 0x80) --m;
  for (int j = 0; j < n - 15 - m; ++j) e.profile.push_back(r[n - 15 - j]);
  for (int k = 0; k < 4; ++k) e.trailer.push_back(r[m - 1 - k]);
  return e;
}

class ReadDiveTest : public DiveDataTest {
 protected:
  void Stack(const Bytes& arrived) {
    divedata::ResetDiveStack();
    for (auto b : arrived) PushDiveByte(b);
  }
  DiveRecord record{};
  AllocationWatch heap;

  void TearDown() override {
    divedata::ReleaseDiveMemory(record.Profile);
    DiveDataTest::TearDown();
  }
};

TEST_F(ReadDiveTest, SplitsHeaderProfileAndTrailerWhereverElse0x80Stands) {
  const std::vector<Bytes> dives = {
      // earlier bytes, trailer with 0x80, marker, profile, header with two 0x80
      {0xE1, 0xE2, 0x80, 0xE4, 0x01, 0x80, 0x02, 0x03, 0x04, 0x80, 0x10, 0x11, 0x12, 0x13, 0x14,
       0xA0, 0x80, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0x80, 0xAD},
      // the shortest readable dive: trailer, marker, header; empty profile
      {0x01, 0x02, 0x03, 0x04, 0x80, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9,
       0xAA, 0xAB, 0xAC, 0xAD},
  };
  for (const Bytes& r : dives) {
    SCOPED_TRACE(r.size());
    Stack(r);
    divedata::ReleaseDiveMemory(record.Profile);
    record = DiveRecord{};
    const std::size_t allocationsBefore = heap.sizes().size();
    ASSERT_EQ(ReadDive(&record), 1);

    const Expected e = Decode(r);
    EXPECT_EQ(Bytes(record.Header, record.Header + 14), e.header);
    EXPECT_EQ(ProfileOf(record), e.profile);
    EXPECT_EQ(Bytes(record.Trailer, record.Trailer + 4), e.trailer);
    ASSERT_EQ(heap.sizes().size(), allocationsBefore + 1);
    EXPECT_EQ(heap.sizes().back(), r.size() - 14) << "the profile buffer holds all bytes below the header";
    EXPECT_EQ(sAPI_Error(), SAPI_ERROR_NONE);
  }
}

TEST_F(ReadDiveTest, ADiveThatCannotBeReadFromItsOwnBytesFailsWithUnderflow) {
  Bytes header(14, 0xA1);
  header[3] = 0x80;  // a 0x80 in the header is no marker
  const struct {
    const char* what;
    Bytes arrived;
  } cases[] = {
      {"nothing", {}},
      {"header only", header},
      {"18 bytes", Concat({{0x01, 0x02, 0x03, 0x80}, header})},
      {"no marker", Concat({Bytes(40, 0x33), header})},
      {"marker with 3 bytes before it", Concat({{0x01, 0x02, 0x03, 0x80}, Bytes(10, 0x44), header})},
      {"marker as first byte", Concat({{0x80}, Bytes(30, 0x44), header})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Leftovers of an earlier dive sit in the cells below, with markers.
    std::fill(std::begin(divedata::Dives().DiveStack), std::end(divedata::Dives().DiveStack), std::uint8_t{0x80});
    Stack(c.arrived);
    sAPI_ClearError();
    record = DiveRecord{};
    EXPECT_EQ(ReadDive(&record), 0);
    EXPECT_EQ(sAPI_Error(), SAPI_ERROR_STACK_UNDERFLOW);
    EXPECT_EQ(record.Profile, nullptr);
    EXPECT_EQ(record.ProfileLength, 0);
    EXPECT_LE(divedata::Dives().DiveStackPosition, divedata::kDiveStackTop);
    EXPECT_GE(divedata::StackedByteCount(), 0) << "nothing popped beyond the dive's bytes";
  }
}

TEST_F(ReadDiveTest, NoMemoryForTheProfileLeavesItNull) {
  Stack({0x01, 0x02, 0x03, 0x04, 0x80, 0x55, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8,
         0xA9, 0xAA, 0xAB, 0xAC, 0xAD});
  heap.FailAllocation(1);
  EXPECT_EQ(ReadDive(&record), 0);
  EXPECT_EQ(sAPI_Error(), SAPI_ERROR_CANT_GET_MEMORY);
  EXPECT_EQ(record.Profile, nullptr);
  EXPECT_EQ(record.ProfileLength, 0);
}

}  // namespace
}  // namespace tidewren::testing
