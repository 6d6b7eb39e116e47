/*
 * Dives form a singly linked list through Next. A record from NewDiveRecord belongs to its holder
 * until AppendDive links it; from then on FreeDiveList releases it with the rest. Releasing a
 * linked record on its own would leave the list pointing at freed memory.
 */
#include "divedata/dive_list.h"

#include "divedata/dive_heap.h"

namespace tidewren::divedata {

DiveRecord* NewDiveRecord() {
  auto* record = static_cast<DiveRecord*>(AllocateDiveMemory(sizeof(DiveRecord)));
  if (record != nullptr) *record = DiveRecord{};
  return record;
}

void ReleaseDiveRecord(DiveRecord* record) {
  if (record == nullptr) return;
  ReleaseDiveMemory(record->Profile);
  ReleaseDiveMemory(record);
}

void AppendDive(ComputerData* data, DiveRecord* record) {
  if (record == nullptr) return;
  if (data->DiveList == nullptr) {
    data->DiveList = record;
    return;
  }
  DiveRecord* last = data->DiveList;
  while (last->Next != nullptr) last = last->Next;
  last->Next = record;
}

std::int32_t CountDives(const DiveRecord* first) {
  std::int32_t count = 0;
  for (const DiveRecord* r = first; r != nullptr; r = r->Next) ++count;
  return count;
}

void FreeDiveList(DiveRecord* first) {
  while (first != nullptr) {
    // Read before the release, which frees the record holding it.
    DiveRecord* next = first->Next;
    ReleaseDiveRecord(first);
    first = next;
  }
}

}  // namespace tidewren::divedata

extern "C" SAPI_EXPORT void SAPI_CALL sAPI_FreeDiveData(ComputerData* data) {
  tidewren::divedata::FreeDiveList(data->DiveList);
  // Cleared so that a second call finds an empty list instead of freed records.
  data->DiveList = nullptr;
  data->DiveCount = 0;
}
