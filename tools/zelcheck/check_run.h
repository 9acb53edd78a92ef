// One run of the window program's driver sequence, headless: its lines go
// to a list, its search to the search record, and a calling-convention
// fault ends it at once.
#ifndef ZELCHECK_CHECK_RUN_H
#define ZELCHECK_CHECK_RUN_H

#include "check_report.h"

// Runs RunDriverSequence over DriverTable, whose Zel_Connect and Zel_Init
// must carry the search recorders. Returns the run's record; when a fault
// stopped it, Faulted is set and fault says which entry point.
RunRecord RunOnce(int run, ConventionFault &fault);

// The current run's record as it stands: its lines, search and calls so
// far (for a run that cannot end, because a call hangs).
RunRecord CurrentRunRecord();

// Asks Zel_CardInUse through the guard, as zeltest does when its window
// closes; its call is recorded as run 0. Returns false with fault set when
// the call broke the convention.
bool AskCardInUse(int16_t &answer, ConventionFault &fault);

// Called by a guard stub after a call that left the stack pointer
// stackDifference bytes off: ends the current run (longjmp out of the
// sequence, no further driver call). Requires a run in progress.
[[noreturn]] void StopRunOnFault(int entryIndex, int stackDifference);

#endif
