// zelcheck's own memory, kept apart from what a run allocates: every C++
// allocation made during a run comes from a heap of its own, every other
// from another. What zelcheck keeps between runs (differences, durations,
// recordings) then never takes the room that a run's own allocations
// leave when they are freed, so a run of a driver that leaks nothing
// allocates the same blocks every time and the private memory counted
// around it does not grow.
#ifndef ZELCHECK_RUN_HEAP_H
#define ZELCHECK_RUN_HEAP_H

// Between the two, C++ allocations come from the run's heap. Frees go to
// the heap a block came from, whenever they happen.
void BeginRunAllocations();
void EndRunAllocations();

#endif
