// The heap that dive records and their profiles come from. The caller of the
// library releases them only through sAPI_FreeDiveData, so both sides of the
// pair live here.
#pragma once

#include <cstddef>

namespace tidewren::divedata {

// Returns a block from the C heap, or null when none can be had.
using AllocateRoutine = void* (*)(std::size_t bytes);

void* AllocateDiveMemory(std::size_t bytes);
// Releases a block from AllocateDiveMemory; null is ignored.
void ReleaseDiveMemory(void* block);

// Replaces the allocation routine (tests use it to make allocations fail);
// null puts back the C heap's own. Returns the routine in force before.
AllocateRoutine SetDiveAllocator(AllocateRoutine routine);

}  // namespace tidewren::divedata
