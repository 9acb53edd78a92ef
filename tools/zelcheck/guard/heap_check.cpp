#include "heap_check.h"

#include <windows.h>

namespace {

// More heaps than a process of zelcheck's has; past them, none is checked.
enum { MaxHeapsChecked = 64 };

}  // namespace

bool ProcessHeapsIntact(uintptr_t &heap) {
  HANDLE heaps[MaxHeapsChecked];
  DWORD count = GetProcessHeaps(MaxHeapsChecked, heaps);
  if (count > MaxHeapsChecked) count = MaxHeapsChecked;
  for (DWORD i = 0; i < count; ++i)
    if (!HeapValidate(heaps[i], 0, NULL)) {
      heap = (uintptr_t)heaps[i];
      return false;
    }
  return true;
}
