#include "exception_catch.h"

#include <signal.h>
#include <stdio.h>
#include <string.h>

#include <windows.h>

#include "check_report.h"

namespace {

CaughtException Kept;    // what ended the guarded call in progress
volatile LONG Catching;  // 1 once a handler ends the call: a second one passes
DWORD MainThread;        // zelcheck's, which makes every guarded call
DWORD WatchdogThread;    // zelcheck's other thread, 0 until it runs
uintptr_t DriverBase;    // the driver's module, 0 until loaded
char DriverName[MAX_PATH];  // its file's name, without the folder

CaughtException Observed;  // the first exception raised in a library step
volatile LONG Observing;   // 1 during a library step

// Sets name (size bytes) to the file name, without its folder, of the
// module at base. Returns false when the system does not know it.
bool ModuleName(uintptr_t base, char *name, size_t size) {
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA((HMODULE)base, path, sizeof path);
  if (length == 0 || length >= sizeof path) return false;
  const char *file = path + length;
  while (file > path && file[-1] != '\\' && file[-1] != '/') --file;
  snprintf(name, size, "%s", file);
  return true;
}

// Finds the module that holds caught.Address, if any (its base), and,
// unless stack is short (nameNow false), its file's name, which the
// driver's module has also once it is released.
void NameModule(CaughtException &caught, bool nameNow) {
  if (caught.ModuleBase == 0) {
    MEMORY_BASIC_INFORMATION region;
    if (VirtualQuery((const void *)caught.Address, &region, sizeof region) == 0 ||
        region.Type != MEM_IMAGE)
      return;
    caught.ModuleBase = (uintptr_t)region.AllocationBase;
  }
  if (!nameNow || caught.Module[0] != '\0') return;
  if (caught.ModuleBase == DriverBase && DriverName[0] != '\0')
    snprintf(caught.Module, sizeof caught.Module, "%s", DriverName);
  else if (!ModuleName(caught.ModuleBase, caught.Module, sizeof caught.Module))
    snprintf(caught.Module, sizeof caught.Module, "module at 0x%08X",
             (unsigned)caught.ModuleBase);
}

void Keep(const EXCEPTION_RECORD *record, CaughtException &caught) {
  caught = CaughtException();
  caught.Caught = true;
  caught.Code = record->ExceptionCode;
  caught.Address = (uintptr_t)record->ExceptionAddress;
  caught.ParameterCount = record->NumberParameters;
  for (DWORD i = 0; i < 2 && i < record->NumberParameters; ++i)
    caught.Parameters[i] = record->ExceptionInformation[i];
  // After a stack overflow the name waits until the stack is back.
  NameModule(caught, caught.Code != EXCEPTION_STACK_OVERFLOW);
}

// Unwinds the frames the driver registered above the guard's (their
// handlers run, as for any exception caught) and ends the call.
[[noreturn]] void EndGuardedCall(EXCEPTION_RECORD *record) {
  RtlUnwind(ZelGuardRegistration, nullptr, record, nullptr);
  ZelGuardStopPoint();
  __builtin_unreachable();
}

// After a stack overflow the stack has no guard page left: the system made
// the last pages plain ones for the handler. The pages below this frame
// are given back and the one right below them made the guard page again,
// so the stack grows, and overflows, as before. The stack limit in the
// thread's block stays where the overflow left it: the system only reads
// it to tell frames on the stack, and moves it as the stack grows.
void RestoreStackGuard() {
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  uintptr_t page = system.dwPageSize;
  volatile uint8_t here = 0;
  MEMORY_BASIC_INFORMATION region;
  if (VirtualQuery((const void *)&here, &region, sizeof region) == 0) return;
  uintptr_t base = (uintptr_t)region.AllocationBase;
  uintptr_t guard = ((uintptr_t)&here & ~(page - 1)) - page;
  if (guard < base + 2 * page) return;
  VirtualFree((void *)base, guard - base, MEM_DECOMMIT);
  VirtualAlloc((void *)guard, page, MEM_COMMIT, PAGE_READWRITE | PAGE_GUARD);
}

// The vectored handler of a library step: notes the first exception the
// step raises on zelcheck's thread and lets the handlers go on. An
// informational code (debug output, a thread's name) is raised and caught
// by the system's own functions and is no fault.
LONG CALLBACK ObserveRaised(EXCEPTION_POINTERS *info) {
  const EXCEPTION_RECORD *record = info->ExceptionRecord;
  if (Observing && !Observed.Caught && GetCurrentThreadId() == MainThread &&
      (record->ExceptionCode & 0xC0000000) != 0x40000000)
    Keep(record, Observed);
  return EXCEPTION_CONTINUE_SEARCH;
}

// Ends zelcheck for what reached no handler of a call: with exit 7 when it
// is the driver's (raised in its module, or on a thread zelcheck did not
// start), else 8, zelcheck's own failure. Formats into a fixed buffer and
// ends the process at once, without the libraries' detach (the driver's
// DllMain might raise again).
void (*LastLineReporter)(const CaughtException &caught);  // the worker's, if set

[[noreturn]] void EndAtLastLine(const CaughtException &caught) {
  DWORD thread = GetCurrentThreadId();
  bool driver = (DriverBase != 0 && caught.ModuleBase == DriverBase) ||
                (thread != MainThread && thread != WatchdogThread);
  if (LastLineReporter != nullptr) {
    LastLineReporter(caught);
    TerminateProcess(GetCurrentProcess(), driver ? ExitDriverException : ExitZelcheckFailed);
  }
  char what[400];
  if (caught.Abort) {
    snprintf(what, sizeof what, "abort()");
  } else {
    const char *name = ExceptionCodeName(caught.Code);
    char where[300];
    if (caught.Module[0] != '\0')
      snprintf(where, sizeof where, "%s+0x%X", caught.Module,
               (unsigned)(caught.Address - caught.ModuleBase));
    else if (caught.ModuleBase != 0)  // a stack overflow: not named, for want of stack
      snprintf(where, sizeof where, "0x%08X (in the module at 0x%08X)",
               (unsigned)caught.Address, (unsigned)caught.ModuleBase);
    else
      snprintf(where, sizeof where, "0x%08X (in no module)", (unsigned)caught.Address);
    snprintf(what, sizeof what, "exception 0x%08X (%s) at %s", (unsigned)caught.Code,
             name != nullptr ? name : "no name known to zelcheck", where);
  }
  char text[600];
  int length = driver
                   ? snprintf(text, sizeof text,
                              "zelcheck: the driver raised %s outside any driver call; exit %d\n",
                              what, ExitDriverException)
                   : snprintf(text, sizeof text,
                              "zelcheck: %s in zelcheck itself; exit %d (please report it)\n", what,
                              ExitZelcheckFailed);
  DWORD written;
  if (length > 0)
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text,
              (DWORD)(length < (int)sizeof text ? length : (int)sizeof text - 1), &written, NULL);
  if (thread == MainThread) fflush(stdout);
  TerminateProcess(GetCurrentProcess(), driver ? ExitDriverException : ExitZelcheckFailed);
  for (;;) Sleep(INFINITE);
}

LONG WINAPI LastLineFilter(EXCEPTION_POINTERS *info) {
  CaughtException caught;
  Keep(info->ExceptionRecord, caught);
  EndAtLastLine(caught);
}

// abort() in a guarded call (a failed assert, or a C++ exception that
// nothing in the driver caught, in a driver that uses this C runtime) ends
// the call as an exception does; anywhere else it is the last line.
void __cdecl OnAbort(int) {
  if (ZelGuardRegistration != nullptr && GetCurrentThreadId() == MainThread &&
      InterlockedExchange(&Catching, 1) == 0) {
    Kept = CaughtException();
    Kept.Caught = true;
    Kept.Abort = true;
    EndGuardedCall(nullptr);
  }
  CaughtException caught;
  caught.Caught = true;
  caught.Abort = true;
  EndAtLastLine(caught);
}

DriverException Named(const CaughtException &caught, ExceptionPlace place) {
  DriverException raised;
  raised.Happened = true;
  raised.Place = place;
  raised.Abort = caught.Abort;
  raised.Code = caught.Code;
  raised.Address = (uint32_t)caught.Address;
  raised.Module = caught.Module;
  raised.Offset = caught.ModuleBase != 0 ? (uint32_t)(caught.Address - caught.ModuleBase) : 0;
  if (caught.Code == EXCEPTION_ACCESS_VIOLATION && caught.ParameterCount >= 2) {
    raised.Access = (int)caught.Parameters[0];
    raised.AccessAddress = (uint32_t)caught.Parameters[1];
  }
  raised.CaughtFirst = caught.CaughtFirst;
  return raised;
}

}  // namespace

// The handler of the guard's frame: any exception that the driver's own
// frames (registered above it) did not take ends the call. Returns only
// for an unwinding that passes the frame, or for an exception raised while
// one is being unwound, which goes on to the last line.
extern "C" int ZelGuardFrameHandler(void *recordPointer, void *, void *, void *) {
  EXCEPTION_RECORD *record = (EXCEPTION_RECORD *)recordPointer;
  if ((record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) != 0 ||
      InterlockedExchange(&Catching, 1) != 0)
    return ExceptionContinueSearch;
  Keep(record, Kept);
  EndGuardedCall(record);
}

void InstallLastLineHandlers() {
  MainThread = GetCurrentThreadId();
  SetUnhandledExceptionFilter(LastLineFilter);
  signal(SIGABRT, OnAbort);
}

void SetLastLineReporter(void (*reporter)(const CaughtException &caught)) {
  LastLineReporter = reporter;
}

void NoteZelcheckThread() { WatchdogThread = GetCurrentThreadId(); }

void NoteDriverModule(void *module) {
  DriverBase = (uintptr_t)module;
  if (module == nullptr || !ModuleName(DriverBase, DriverName, sizeof DriverName))
    DriverName[0] = '\0';
}

int CatchingGuardedCall(const void *target, const uint32_t *words, int count, uint32_t *result,
                        ZelGuardedState *state, CaughtException &caught) {
  Kept.Caught = false;
  Catching = 0;
  int difference = ZelGuardedCall(target, words, count, result, state);
  if (!Kept.Caught) {
    caught.Caught = false;
    return difference;
  }
  caught = Kept;
  if (caught.Abort) signal(SIGABRT, OnAbort);  // the C runtime reset it to the default
  if (!caught.Abort && caught.Code == EXCEPTION_STACK_OVERFLOW) {
    RestoreStackGuard();
    NameModule(caught, true);
  }
  return difference;
}

namespace {
ZelGuardedState LibraryStepState;  // around the last library step
}  // namespace

const ZelGuardedState &LastLibraryStepState() { return LibraryStepState; }

uint32_t WatchedLibraryStep(uint32_t(__stdcall *step)(void *), void *argument,
                            CaughtException &seen) {
  Observed.Caught = false;
  Observing = 1;
  // Null where the system has no vectored handlers (before Windows XP): an
  // exception the loader catches then goes unseen.
  void *observer = AddVectoredExceptionHandler(1, ObserveRaised);
  uint32_t word = (uint32_t)(uintptr_t)argument, result = 0;
  ZelGuardedState state;
  CatchingGuardedCall((const void *)step, &word, 1, &result, &state, seen);
  LibraryStepState = state;
  Observing = 0;
  if (observer != nullptr) RemoveVectoredExceptionHandler(observer);
  if (!seen.Caught && Observed.Caught) {
    seen = Observed;
    seen.CaughtFirst = true;
    NameModule(seen, true);
  }
  return result;
}

DriverException CallException(const CaughtException &caught, const CallRecord &call,
                              const std::vector<CallRecord> &calls) {
  DriverException raised = Named(caught, ExceptionInCall);
  raised.Call = call;
  raised.Message = DriverExceptionMessage(raised, calls);
  return raised;
}

DriverException LibraryException(const CaughtException &seen, ExceptionPlace place) {
  DriverException raised = Named(seen, place);
  raised.Message = DriverExceptionMessage(raised, {});
  return raised;
}
