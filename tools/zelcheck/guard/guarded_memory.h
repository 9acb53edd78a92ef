// Guarded memory for the pointer arguments of a driver call: each value,
// table and buffer is handed to the driver as a copy that lies between
// guard bytes, the last of which end at a page that cannot be touched, so a
// write past its end is seen (the guard bytes) or stopped as it happens
// (the page). What the driver may write and the program set nothing in
// (the guard bytes, the buffers it only writes, a command past its zero)
// holds a pattern that changes from call to call (fill_pattern.h), so any
// byte written there is seen, a zero included; a status or handle the
// driver only writes is handed as pattern too, so one left unwritten is
// seen. The program's own variables
// are written back only where the driver may write, and only as far as it
// wrote.
#ifndef ZELCHECK_GUARDED_MEMORY_H
#define ZELCHECK_GUARDED_MEMORY_H

#include <stdint.h>

#include "call_record.h"
#include "contract_faults.h"
#include "exception_catch.h"

// Guard bytes before and after every argument's copy.
enum { GuardByteCount = 16 };

// Reserves the pages; the calls' patterns follow from seed, so the same
// seed gives the same patterns call by call. Returns false when the memory
// cannot be had. Call once, before the first call.
bool PrepareGuardedMemory(uint32_t seed);

// Returns a seed that differs each time zelcheck runs.
uint32_t PatternSeedFromClock();

// Fills each pointer argument's slot with the call's pattern, copies into
// it what the driver reads of what the argument points to (the program's
// value, table or command up to its zero; nothing of a buffer the driver
// only writes), and fills guarded with words, each such pointer replaced by
// its slot's.
void PlaceArgumentsInGuardedMemory(int entry, const uint32_t *words, int count,
                                   uint32_t *guarded);

// Returns call with each pointer argument as the driver was handed it
// (Before) and as it left it (After), in guarded memory: the record the
// checks read.
CallRecord GuardedView(const CallRecord &call);

// Returns true when caught, which ended a call, is a touch of a no-access
// page beside a slot; the touch is then kept for OutOfBoundsFault.
bool TouchedGuardedMemory(const CaughtException &caught);

// Returns the fault of a call that touched guarded memory: which argument,
// read or written, the offset from its start. Requires such a call.
ContractFault OutOfBoundsFault(const CallRecord &call);

// Returns a fault for each argument whose guard bytes changed.
std::vector<ContractFault> CheckGuardBytes(const CallRecord &call);

// Copies each slot the driver may write (AccessOut, AccessInOut) back to
// where the program's words point, as far as the driver wrote it
// (WrittenExtent): past that the program keeps its own bytes. Sets
// written[i] to those bytes (0 for an argument the driver only reads or
// that points nowhere).
void CopyBackArguments(int entry, const uint32_t *words, int count, int *written);

#endif
