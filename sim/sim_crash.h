// The sim's crashes: what the crash keys ask, committed in a call or in
// DllMain. For a driver checker, which must catch each at the call.
#ifndef ZEL_SIM_CRASH_H
#define ZEL_SIM_CRASH_H

#include "scenario.h"

// Commits crash (Kind not SimCrashNone). Returns after sleep_N,
// heap_overrun and left_thread, which leave the damage behind and go on,
// and for the others only if a handler of the caller's lets the program go
// on after a continuable exception.
void CommitCrash(const SimCrash &crash);

#endif
