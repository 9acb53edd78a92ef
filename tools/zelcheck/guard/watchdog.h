// zelcheck's one extra thread: it watches each driver call, and when one
// has not returned within the timeout it hands that call to a function
// that completes the report and ends the process. zeltest itself has no
// such thread; it is the checker's way to say which call hung.
//
// A call costs the calling thread two interlocked instructions and a
// GetTickCount, and no call to the system: the caller publishes the call
// in flight in memory the watchdog reads, and the watchdog, asleep, wakes
// at the deadline of the call it last saw, or every IdleLookMilliseconds
// while it saw none. A hung call is named when its timeout is up plus the
// lateness of the watchdog's wake-up (the tick's resolution, 1 ms under
// Wine and up to 16 ms on Windows, and the system's scheduling).
#ifndef ZELCHECK_WATCHDOG_H
#define ZELCHECK_WATCHDOG_H

#include "call_record.h"

// How often the watchdog looks while no call is in flight; never longer
// than the timeout, so a call that starts meanwhile is seen before its
// deadline.
enum : unsigned long { IdleLookMilliseconds = 50 };

// Starts the thread that watches every call WatchCallStarting is told of.
// milliseconds 0 watches nothing. onHung runs on the watchdog thread while
// the call still hangs, with the call as it was entered and context; it
// must end the process. The hung call, should it ever return, waits for
// ever in WatchCallReturning, so nothing runs beside onHung.
void StartWatchdog(int milliseconds, void (*onHung)(const CallRecord &call, void *context),
                   void *context);

// For the run's observer: a call starts (the watch begins) and a call
// returned (the watch ends). Both do nothing when nothing is watched.
// call must stay where it is until the call returned: the watchdog reads
// it when it gives up on the call.
void WatchCallStarting(const CallRecord &call);
void WatchCallReturning();

#endif
