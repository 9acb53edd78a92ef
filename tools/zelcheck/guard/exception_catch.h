// Catching what the driver raises, at the call: every guarded call runs
// under an exception frame of the guard's (ZelGuardedCall registers it at
// fs:0), whose handler unwinds the driver's frames and ends the call at
// ZelGuardStopPoint; abort() in a call ends it the same way. The loading
// and release of the library run so too, with the exceptions raised in
// them also seen as they are raised (where the system has vectored
// handlers), since the system's loader may catch them first. What reaches
// no handler ends zelcheck with a message and an exit code of its own.
// Frames registered at fs:0 work on every Windows version; nothing here
// needs more than Windows 2000.
#ifndef ZELCHECK_EXCEPTION_CATCH_H
#define ZELCHECK_EXCEPTION_CATCH_H

#include <stdint.h>

#include <vector>

#include "call_guard_x86.h"
#include "call_record.h"
#include "driver_exception.h"

// An exception as the handler kept it: fixed fields only, since the
// handler may run with little stack left (a stack overflow).
struct CaughtException {
  bool Caught = false;
  bool Abort = false;          // abort() called, no exception record
  bool CaughtFirst = false;    // seen as raised; caught before zelcheck's frame
  uint32_t Code = 0;
  uintptr_t Address = 0;
  uint32_t ParameterCount = 0;
  uintptr_t Parameters[2] = {};  // an access violation's kind and address
  uintptr_t ModuleBase = 0;      // of Address; 0 for none or not yet known
  char Module[260] = "";         // its file name, without the folder
};

// Installs the last lines: the filter for exceptions no handler takes and
// the handler of abort() (which ends a guarded call it happens in). Call
// once, first thing; the calling thread is zelcheck's main thread.
void InstallLastLineHandlers();

// In zelcheck's worker process: reporter (no allocation, no C runtime
// stream) tells the supervisor of what reached the last line, instead of
// the message on stderr; the process then ends as before.
void SetLastLineReporter(void (*reporter)(const CaughtException &caught));

// Marks the calling thread as zelcheck's own (the watchdog's).
void NoteZelcheckThread();

// Tells the last line which module is the driver's.
void NoteDriverModule(void *module);

// Calls ZelGuardedCall with what it takes; an exception (or abort()) that
// ends the call is in caught. After a stack overflow the thread's stack is
// made to grow and overflow as before.
int CatchingGuardedCall(const void *target, const uint32_t *words, int count, uint32_t *result,
                        ZelGuardedState *state, CaughtException &caught);

// Runs step(argument) (the loading or the release of the library) as a
// guarded call, and keeps in seen the first exception raised in it that
// is not merely informational, whoever caught it. Returns step's result.
// The machine state around the last WatchedLibraryStep: the guard puts the
// x87 control word (and MXCSR, once ZelGuardHasSse is set) back after the
// step, so what the step left is read from here.
const ZelGuardedState &LastLibraryStepState();

uint32_t WatchedLibraryStep(uint32_t(__stdcall *step)(void *), void *argument,
                            CaughtException &seen);

// The exception of a guarded call, named (Message included); calls are
// the run's calls, call among them.
DriverException CallException(const CaughtException &caught, const CallRecord &call,
                              const std::vector<CallRecord> &calls);

// The exception of DllMain at load or release, named.
DriverException LibraryException(const CaughtException &seen, ExceptionPlace place);

#endif
