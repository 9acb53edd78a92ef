// zelcheck's one extra thread: it watches each driver call, and when one
// has not returned within the timeout it hands that call to a function
// that completes the report and ends the process. zeltest itself has no
// such thread; it is the checker's way to say which call hung.
#ifndef ZELCHECK_WATCHDOG_H
#define ZELCHECK_WATCHDOG_H

#include "call_record.h"

// Starts watching every later call. milliseconds 0 watches nothing. onHung
// runs on the watchdog thread while the call still hangs, with the call as
// it was entered; it must end the process. The hung call, should it ever
// return, waits for ever, so nothing runs beside onHung.
void StartWatchdog(int milliseconds, void (*onHung)(const CallRecord &call));

#endif
