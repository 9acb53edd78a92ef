// Every driver call of a run as the guard saw it: the arguments as pushed,
// what each pointer argument pointed to on entry and on return, the result
// and how long the call took. The trace, the contract checks and the
// recorder all read these; observers hear of each call as it starts and
// as it ends, so a hang can be named while it lasts.
#ifndef ZELCHECK_CALL_RECORD_H
#define ZELCHECK_CALL_RECORD_H

#include <stdint.h>

#include <vector>

#include "entry_arguments.h"

struct CallRecord {
  int Run = 0;          // 1 for the first run
  int Number = 0;       // 1 for the run's first driver call
  int Entry = 0;        // index into DriverEntryNames and EntryArguments
  uint32_t Words[MaxEntryArguments] = {};  // the arguments as pushed
  // What each pointer argument pointed to (ArgumentPointeeBytes of its
  // kind) as the program sees it: its own variable before the call, and
  // after it, with what the driver wrote; empty for a value argument.
  std::vector<uint8_t> Before[MaxEntryArguments];
  std::vector<uint8_t> After[MaxEntryArguments];  // valid once Returned
  // How many bytes of each pointer argument, from its start, the driver
  // wrote as far as guarded memory showed (zeros over the program's zeros
  // included); -1 when that is not known (the contract left unchecked).
  int Written[MaxEntryArguments] = {-1, -1, -1, -1, -1, -1, -1};
  bool Returned = false;
  uint32_t Result = 0;        // eax on return
  int StackDifference = 0;    // 0 when the callee kept __stdcall
  int64_t Microseconds = 0;   // from the call to its return
};

// Told of each guarded call; either function may be null. CallStarting
// runs right before the driver is entered (Before is filled), CallEnded
// right after it returned (all filled). Neither may call the driver.
struct CallObserver {
  void (*CallStarting)(const CallRecord &call);
  void (*CallEnded)(const CallRecord &call);
};

// Adds an observer for every later call; at most MaxCallObservers.
enum { MaxCallObservers = 8 };
void AddCallObserver(CallObserver observer);

// Starts an empty list of calls for run (1 for the first).
void BeginRunCalls(int run);

// The calls of the current run so far, in order.
const std::vector<CallRecord> &RunCalls();

// Used by the guard: appends a record for a call to entry with words (as
// the driver receives them) and what the program's own words (as it passed
// them; words again when nothing stands between) point to, tells the
// observers, and returns its index.
int NoteCallStarting(int entry, const uint32_t *words, const uint32_t *programWords, int count);

// Sets the function PassCallReturnGate calls: a watchdog that has given up
// on the call keeps it from going on.
void SetCallReturnGate(void (*gate)());

// Used by the guard as soon as the driver returned, before it touches
// anything that a report reads.
void PassCallReturnGate();

// Used by the guard once the driver's writes reached the program: fills in
// the return of call index (what programWords point to now, the bytes
// written of each argument when known, else null, the result, stack
// difference and duration) and tells the observers.
void NoteCallEnded(int index, const uint32_t *programWords, const int *written, uint32_t result,
                   int stackDifference, int64_t microseconds);

#endif
