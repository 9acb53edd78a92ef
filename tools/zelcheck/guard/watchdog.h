// zelcheck's one extra thread: it watches each driver call, and when one
// has not returned within the timeout it hands that call to a function
// that completes the report and ends the process. zeltest itself has no
// such thread; it is the checker's way to say which call hung.
#ifndef ZELCHECK_WATCHDOG_H
#define ZELCHECK_WATCHDOG_H

#include "call_record.h"

// Starts the thread that watches every call WatchCallStarting is told of.
// milliseconds 0 watches nothing. onHung runs on the watchdog thread while
// the call still hangs, with the call as it was entered and context; it
// must end the process. The hung call, should it ever return, waits for
// ever in WatchCallReturning, so nothing runs beside onHung.
void StartWatchdog(int milliseconds, void (*onHung)(const CallRecord &call, void *context),
                   void *context);

// For the run's observer: a call starts (the watch begins) and a call
// returned (the watch ends). Both do nothing when nothing is watched.
void WatchCallStarting(const CallRecord &call);
void WatchCallReturning();

#endif
