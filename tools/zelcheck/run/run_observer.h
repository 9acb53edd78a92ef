// What a run tells as it happens: each driver call as it starts and as it
// returns, and each report line as it is written. The code that runs the
// checks owns the one observer and hands it to each run; what hears of the
// events (the live text, the watchdog) never writes back into the report.
#ifndef ZELCHECK_RUN_OBSERVER_H
#define ZELCHECK_RUN_OBSERVER_H

#include <string>

struct CallRecord;

// Any function may be null; none may call the driver.
struct RunObserver {
  // Right before the driver is entered; the record's Before is filled.
  void (*CallStarting)(const CallRecord &call);
  // Right after the driver returned, before its record is touched: a
  // watchdog that has given up on the call keeps it from going on.
  void (*CallReturning)();
  // Once the record of the returned call is complete.
  void (*CallEnded)(const CallRecord &call);
  // Once a report line is kept.
  void (*LineWritten)(const std::string &line);
};

#endif
