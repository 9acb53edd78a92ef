// Every driver call of a run as the guard saw it: the arguments as pushed,
// what each pointer argument pointed to on entry and on return, the result
// and how long the call took. The trace, the contract checks, the search
// map and the recorder all read these; the run's observer hears of each
// call as it starts and as it ends, so a hang can be named while it lasts.
#ifndef ZELCHECK_CALL_RECORD_H
#define ZELCHECK_CALL_RECORD_H

#include <stdint.h>

#include <vector>

#include "entry_arguments.h"
#include "run_observer.h"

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
  bool Raised = false;        // ended by an exception it raised (never Returned)
  uint32_t Result = 0;        // eax on return
  int StackDifference = 0;    // 0 when the callee kept __stdcall
  int64_t Microseconds = 0;   // from the call to its return

  // What argument name (ZelArgUnitStatus, ...) pointed to on entry and on
  // return, as bytes and as the 16-bit value they begin with (0 when it
  // points nowhere). A name the entry point lacks reads as a null pointer.
  const std::vector<uint8_t> &BytesBefore(DriverArgumentName name) const;
  const std::vector<uint8_t> &BytesAfter(DriverArgumentName name) const;
  int16_t ValueBefore(DriverArgumentName name) const;
  int16_t ValueAfter(DriverArgumentName name) const;
  // How many bytes of name the driver wrote (Written); -1 when not known.
  int BytesWritten(DriverArgumentName name) const;

  // The same by the argument's place in the list, for code that walks it.
  const std::vector<uint8_t> &Pointee(int argument, bool after) const;
  int16_t ValueBefore(int argument) const;
  int16_t ValueAfter(int argument) const;
};

// Returns the 16-bit value that bytes begin with, as the target stores it
// (low byte first); 0 when they hold fewer than two bytes.
int16_t Int16Of(const std::vector<uint8_t> &bytes);

// Returns the 16-bit values that bytes hold, in order; an odd last byte is
// left out.
std::vector<int16_t> Int16List(const std::vector<uint8_t> &bytes);

// Starts an empty list of calls for run (1 for the first; 0 for the
// shutdown question). observer, if not null, hears of each call until the
// next BeginRunCalls and must outlive them.
void BeginRunCalls(int run, const RunObserver *observer);

// The calls of the current run so far, in order.
const std::vector<CallRecord> &RunCalls();

// Used by the guard: appends a record for a call to entry with words (as
// the driver receives them) and what the program's own words (as it passed
// them; words again when nothing stands between) point to, tells the
// observer, and returns its index.
int NoteCallStarting(int entry, const uint32_t *words, const uint32_t *programWords, int count);

// Used by the guard as soon as the driver returned, before it touches
// anything a report reads: tells the observer the call returned (a
// watchdog that has given up on it keeps it from going on).
void PassCallReturnGate();

// Used by the guard once the driver's writes reached the program: fills in
// the return of call index (what programWords point to now, the bytes
// written of each argument when known, else null, the result, stack
// difference and duration) and tells the observer.
void NoteCallEnded(int index, const uint32_t *programWords, const int *written, uint32_t result,
                   int stackDifference, int64_t microseconds);

// Used by the guard: marks call index as ended by an exception it raised
// (after the return gate, as for a return); the observers are not told.
void NoteCallRaised(int index);

#endif
