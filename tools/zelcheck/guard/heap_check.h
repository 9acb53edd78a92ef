// The heaps of the process checked after each driver call: a driver that
// writes past a block it allocated, or frees one twice, is named at the
// call that did it, before a later call (or zelcheck itself) trips on the
// damage somewhere else.
#ifndef ZELCHECK_HEAP_CHECK_H
#define ZELCHECK_HEAP_CHECK_H

#include <stdint.h>

// Returns true when every heap of the process (its own, and those of the C
// runtimes it has loaded) passes the system's check; otherwise false, with
// the first damaged heap's address in heap.
bool ProcessHeapsIntact(uintptr_t &heap);

#endif
