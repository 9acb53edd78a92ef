// The global operator new and delete of zelcheck.exe, over two private
// heaps (see run_heap.h). Each block carries the heap it came from in a
// header of 8 bytes, which keeps the 8-byte alignment HeapAlloc gives.
#include "run_heap.h"

#include <stdio.h>
#include <stdlib.h>

#include <windows.h>

#include <new>

namespace {

enum { BetweenRuns, DuringRun, HeapCount };

HANDLE Heaps[HeapCount];  // made at the first allocation, before main
volatile LONG Phase = BetweenRuns;

struct alignas(8) BlockHeader {
  HANDLE Heap;  // where the block came from
};
static_assert(sizeof(BlockHeader) == 8, "the header keeps blocks 8-byte aligned");

void *Allocate(size_t size) {
  if (Heaps[BetweenRuns] == NULL) {
    Heaps[BetweenRuns] = HeapCreate(0, 0, 0);
    Heaps[DuringRun] = HeapCreate(0, 0, 0);
  }
  HANDLE heap = Heaps[Phase];
  if (heap == NULL || size > (size_t)-1 - sizeof(BlockHeader)) return nullptr;
  BlockHeader *block = (BlockHeader *)HeapAlloc(heap, 0, sizeof(BlockHeader) + size);
  if (block == nullptr) return nullptr;
  block->Heap = heap;
  return block + 1;
}

void *AllocateOrEnd(size_t size) {
  void *memory = Allocate(size);
  if (memory != nullptr) return memory;
  fputs("zelcheck: out of memory\n", stderr);
  abort();
}

void Release(void *memory) {
  if (memory == nullptr) return;
  BlockHeader *block = (BlockHeader *)memory - 1;
  HeapFree(block->Heap, 0, block);
}

}  // namespace

void BeginRunAllocations() { InterlockedExchange(&Phase, DuringRun); }

void EndRunAllocations() { InterlockedExchange(&Phase, BetweenRuns); }

void *operator new(size_t size) { return AllocateOrEnd(size); }
void *operator new[](size_t size) { return AllocateOrEnd(size); }
void *operator new(size_t size, const std::nothrow_t &) noexcept { return Allocate(size); }
void *operator new[](size_t size, const std::nothrow_t &) noexcept { return Allocate(size); }
void operator delete(void *memory) noexcept { Release(memory); }
void operator delete[](void *memory) noexcept { Release(memory); }
void operator delete(void *memory, size_t) noexcept { Release(memory); }
void operator delete[](void *memory, size_t) noexcept { Release(memory); }
void operator delete(void *memory, const std::nothrow_t &) noexcept { Release(memory); }
void operator delete[](void *memory, const std::nothrow_t &) noexcept { Release(memory); }
