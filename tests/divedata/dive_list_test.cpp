// The caller's dive list: order of appending, counting and releasing.
#include <pthread.h>

#include "divedata/dive_list.h"
#include "divedata_fixture.h"

namespace tidewren::testing {
namespace {

using divedata::AppendDive;
using divedata::CountDives;
using divedata::NewDiveRecord;

// Builds lists by hand, without a device, and checks how they are linked, counted and released.
// Records go in through AppendDive or directly through Next, and sAPI_FreeDiveData must then leave
// an empty list and a zero count.
class DiveListTest : public DiveDataTest {};

TEST_F(DiveListTest, AppendingKeepsTheOrderAndANullRecordChangesNothing) {
  EXPECT_EQ(CountDives(nullptr), 0);
  DiveRecord* a = NewDiveRecord();
  DiveRecord* b = NewDiveRecord();
  DiveRecord* c = NewDiveRecord();
  AppendDive(&data, a);
  AppendDive(&data, nullptr);
  AppendDive(&data, b);
  AppendDive(&data, c);
  EXPECT_EQ(Records(data), (std::vector<const DiveRecord*>{a, b, c}));
  EXPECT_EQ(CountDives(data.DiveList), 3);
  // Counting starts at the record it is given, so from b it finds b and c.
  EXPECT_EQ(CountDives(b), 2);
}

TEST_F(DiveListTest, FreeingEmptiesTheRecordAlsoWhenItHeldNoDives) {
  // A stale count without a list must be reset too.
  data.DiveCount = 7;
  sAPI_FreeDiveData(&data);
  EXPECT_EQ(data.DiveList, nullptr);
  EXPECT_EQ(data.DiveCount, 0);

  DiveRecord* withProfile = NewDiveRecord();
  withProfile->Profile = static_cast<std::uint8_t*>(divedata::AllocateDiveMemory(16));
  AppendDive(&data, withProfile);
  AppendDive(&data, NewDiveRecord());
  data.DiveCount = 2;
  sAPI_FreeDiveData(&data);  // the leak checker of a sanitized build sees the profile go
  EXPECT_EQ(data.DiveList, nullptr);
  EXPECT_EQ(data.DiveCount, 0);
}

// Runs the routine on a thread with a small stack (256 KiB): a release that
// took a call per record would run out of it.
void RunOnSmallStack(void(SAPI_CALL* routine)(ComputerData*), ComputerData* data) {
  // A thread routine takes a single pointer, so both values travel in this struct. It lives on the
  // caller's stack and stays valid because the thread is joined before the function returns.
  struct Call {
    void(SAPI_CALL* routine)(ComputerData*);
    ComputerData* data;
  } call{routine, data};
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, 256 * 1024), 0);
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attributes,
                           [](void* arg) -> void* {
                             auto* c = static_cast<Call*>(arg);
                             c->routine(c->data);
                             return nullptr;
                           },
                           &call),
            0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

TEST_F(DiveListTest, ALongListIsReleasedWithoutDeepRecursion) {
  // 256 KiB shared among 200,000 records is about 1.3 bytes each, far less than any call frame
  // needs.
  constexpr int kRecords = 200'000;
  DiveRecord* head = nullptr;
  for (int i = 0; i < kRecords; ++i) {
    DiveRecord* r = NewDiveRecord();
    ASSERT_NE(r, nullptr);
    // Linking at the head takes the same few steps however long the list has grown.
    r->Next = head;
    head = r;
  }
  data.DiveList = head;
  data.DiveCount = 0xFFFF;
  // The total must not be cut to 16 bits, which would give 3392.
  EXPECT_EQ(CountDives(head), kRecords);
  RunOnSmallStack(sAPI_FreeDiveData, &data);
  EXPECT_EQ(data.DiveList, nullptr);
  EXPECT_EQ(data.DiveCount, 0);
}

}  // namespace
}  // namespace tidewren::testing
