// Guarded memory for the pointer arguments of a driver call: each value,
// table and buffer is handed to the driver as a copy that lies between
// guard bytes, the last of which end at a page that cannot be touched, so a
// write past its end is seen (the guard bytes) or stopped as it happens
// (the page). The program's own variables are written back only where the
// driver may write.
#ifndef ZELCHECK_GUARDED_MEMORY_H
#define ZELCHECK_GUARDED_MEMORY_H

#include <stdint.h>

#include "call_record.h"
#include "contract_faults.h"
#include "exception_catch.h"

// Guard bytes before and after every argument's copy.
enum { GuardByteCount = 16 };

// Reserves the pages. Returns false when the memory cannot be had. Call
// once, before the first call.
bool PrepareGuardedMemory();

// Copies what each pointer argument of entry points to into its slot and
// fills guarded with words, each such pointer replaced by its slot's.
void PlaceArgumentsInGuardedMemory(int entry, const uint32_t *words, int count,
                                   uint32_t *guarded);

// Returns true when caught, which ended a call, is a touch of a no-access
// page beside a slot; the touch is then kept for OutOfBoundsFault.
bool TouchedGuardedMemory(const CaughtException &caught);

// Returns the fault of a call that touched guarded memory: which argument,
// read or written, the offset from its start. Requires such a call.
ContractFault OutOfBoundsFault(const CallRecord &call);

// Notes a fault for each argument whose guard bytes changed.
void CheckGuardBytes(const CallRecord &call);

// Copies each slot the driver may write (AccessOut, AccessInOut) back to
// where the program's words point.
void CopyBackArguments(int entry, const uint32_t *words, int count);

#endif
