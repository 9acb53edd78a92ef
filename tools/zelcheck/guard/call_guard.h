// Guard stubs in front of the driver's entry points: each call goes through
// ZelGuardedCall, and a callee that leaves the stack pointer other than
// __stdcall would stops the run (StopRun) instead of going on. With
// the contract checked, the pointer arguments are handed over as copies in
// guarded memory and the registers, flags, x87 state and MXCSR the call
// left are compared with those it was given (contract_checks.h).
#ifndef ZELCHECK_CALL_GUARD_H
#define ZELCHECK_CALL_GUARD_H

#include <stdint.h>

#include "driver/driver_table.h"

// Replaces every entry of table by its stub; the stubs call the entries that
// were there. Call once, on the bound table. With checkContract, guarded
// memory is filled with the patterns of seed. Returns false when the
// guarded memory cannot be had (the table is then left as it was).
bool InstallCallGuards(DriverEntryTable &table, bool checkContract, uint32_t seed);

// Returns the performance counter's time in microseconds: the clock of
// every duration zelcheck reports.
int64_t MicrosecondsNow();

#endif
