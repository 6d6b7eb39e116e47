// Transfers of dive computer memory 0 to 112 between the computer and the
// caller's ComputerData record.
#pragma once

#include <cstdint>

#include "tidewren/sapi.h"

namespace tidewren::divedata {

// The common part of the downloads: blocks B, C and E into the record, words
// turned to least significant byte first, the dive list released. 1 or 0.
std::int32_t ReadComputerData(ComputerData* record);
// The common part of the uploads: blocks B, C and E from the record, words
// sent most significant byte first. The record is not changed. 1 or 0.
std::int32_t WriteComputerData(const ComputerData* record);

}  // namespace tidewren::divedata
