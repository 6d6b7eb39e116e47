/*
 * Allocation goes through a replaceable routine, but release always calls free, so a replacement
 * must return null or a block that free accepts.
 */
#include "divedata/dive_heap.h"

#include <cstdlib>

namespace tidewren::divedata {

namespace {
void* HeapAllocate(std::size_t bytes) { return std::malloc(bytes); }

AllocateRoutine& Allocator() {
  // Returned by reference so that SetDiveAllocator can replace it.
  static AllocateRoutine routine = HeapAllocate;
  return routine;
}
}  // namespace

void* AllocateDiveMemory(std::size_t bytes) { return Allocator()(bytes); }

void ReleaseDiveMemory(void* block) { std::free(block); }

AllocateRoutine SetDiveAllocator(AllocateRoutine routine) {
  const AllocateRoutine before = Allocator();
  Allocator() = routine != nullptr ? routine : HeapAllocate;
  return before;
}

}  // namespace tidewren::divedata
