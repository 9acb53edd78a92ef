// Guard stubs in front of the driver's entry points: each call goes through
// ZelGuardedCall, and a callee that leaves the stack pointer other than
// __stdcall would stops the run (StopRunOnFault) instead of going on.
#ifndef ZELCHECK_CALL_GUARD_H
#define ZELCHECK_CALL_GUARD_H

#include "driver/driver_table.h"

// Replaces every entry of table by its stub; the stubs call the entries that
// were there. Call once, on the bound table.
void InstallCallGuards(DriverEntryTable &table);

#endif
