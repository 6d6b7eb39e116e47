// The caller's list of dive records, in the order the computer sent them.
#pragma once

#include <cstdint>

#include "tidewren/sapi.h"

namespace tidewren::divedata {

// A record with no successor and no profile, from the dive heap; null when
// none can be had.
DiveRecord* NewDiveRecord();
// Releases one record and its profile; null is ignored.
void ReleaseDiveRecord(DiveRecord* record);

// Links the record at the end of data's list; a null record changes nothing.
void AppendDive(ComputerData* data, DiveRecord* record);
// The number of records from `first` on; 0 for null.
std::int32_t CountDives(const DiveRecord* first);
// Releases every record from `first` on, with its profile, one after the
// other (the stack does not grow with the list).
void FreeDiveList(DiveRecord* first);

}  // namespace tidewren::divedata
