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
  // kind); empty for a value argument.
  std::vector<uint8_t> Before[MaxEntryArguments];
  std::vector<uint8_t> After[MaxEntryArguments];  // valid once Returned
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

// Used by the guard: appends a record for a call to entry with its words
// and the pointees on entry, tells the observers, and returns its index.
int NoteCallStarting(int entry, const uint32_t *words, int count);

// Sets the function NoteCallEnded calls first, before it touches the
// record: a watchdog that has given up on the call keeps it from returning.
void SetCallReturnGate(void (*gate)());

// Used by the guard: fills in the return of call index (pointees now,
// result, stack difference, duration) and tells the observers.
void NoteCallEnded(int index, uint32_t result, int stackDifference, int64_t microseconds);

#endif
