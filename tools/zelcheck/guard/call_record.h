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
  // kind); empty for a value argument.
  std::vector<uint8_t> Before[MaxEntryArguments];
  std::vector<uint8_t> After[MaxEntryArguments];  // valid once Returned
  bool Returned = false;
  bool Raised = false;        // ended by an exception it raised (never Returned)
  uint32_t Result = 0;        // eax on return
  int StackDifference = 0;    // 0 when the callee kept __stdcall
  int64_t Microseconds = 0;   // from the call to its return

  // What argument name (as EntryArguments names it) pointed to on entry
  // and on return, as bytes and as the 16-bit value they begin with (0 when
  // it points nowhere). A name the entry point lacks reads as a null pointer.
  const std::vector<uint8_t> &BytesBefore(const char *name) const;
  const std::vector<uint8_t> &BytesAfter(const char *name) const;
  int16_t ValueBefore(const char *name) const;
  int16_t ValueAfter(const char *name) const;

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

// Used by the guard: appends a record for a call to entry with its words
// and the pointees on entry, tells the observer, and returns its index.
int NoteCallStarting(int entry, const uint32_t *words, int count);

// Used by the guard: tells the observer the call returned, then fills in
// the return of call index (pointees now, result, stack difference,
// duration) and tells the observer again.
void NoteCallEnded(int index, uint32_t result, int stackDifference, int64_t microseconds);

// Used by the guard: marks call index as ended by an exception it raised
// (after the return gate, as for a return); the observers are not told.
void NoteCallRaised(int index);

#endif
