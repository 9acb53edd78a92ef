#include "watchdog.h"

#include <windows.h>

#include "exception_catch.h"

namespace {

CRITICAL_SECTION Lock;  // guards the fields below
HANDLE Wake;            // set as each call starts
HANDLE Running;         // set once the thread runs
DWORD Limit;            // milliseconds a call may take
bool InProgress;        // a call has started and not returned
DWORD Started;          // GetTickCount when it started
CallRecord Current;     // as it was entered
void (*OnHung)(const CallRecord &call, void *context);
void *HungContext;      // handed to OnHung
bool Watching;          // the thread runs

}  // namespace

void WatchCallStarting(const CallRecord &call) {
  if (!Watching) return;
  EnterCriticalSection(&Lock);
  Current = call;
  Started = GetTickCount();
  InProgress = true;
  LeaveCriticalSection(&Lock);
  SetEvent(Wake);
}

// Runs before the returned call's record is touched; once the watchdog has
// given up, it holds the lock for good and the call stays where it is.
void WatchCallReturning() {
  if (!Watching) return;
  EnterCriticalSection(&Lock);
  InProgress = false;
  LeaveCriticalSection(&Lock);
}

namespace {

DWORD WINAPI WatchCalls(void *) {
  NoteZelcheckThread();
  SetEvent(Running);  // StartWatchdog may return
  for (;;) {
    DWORD wait = INFINITE;
    EnterCriticalSection(&Lock);
    if (InProgress) {
      DWORD elapsed = GetTickCount() - Started;
      if (elapsed >= Limit) OnHung(Current, HungContext);  // ends the process
      wait = Limit - elapsed;
    }
    LeaveCriticalSection(&Lock);
    WaitForSingleObject(Wake, wait);
  }
}

}  // namespace

void StartWatchdog(int milliseconds, void (*onHung)(const CallRecord &call, void *context),
                   void *context) {
  if (milliseconds <= 0) return;
  InitializeCriticalSection(&Lock);
  Wake = CreateEventA(NULL, FALSE, FALSE, NULL);
  Limit = (DWORD)milliseconds;
  OnHung = onHung;
  HungContext = context;
  Running = CreateEventA(NULL, TRUE, FALSE, NULL);
  if (Wake == NULL || Running == NULL) return;
  HANDLE thread = CreateThread(NULL, 0, WatchCalls, NULL, 0, NULL);
  if (thread == NULL) return;
  // A process that ends while its new thread is still starting can crash
  // under Wine; the thread says when it runs.
  WaitForSingleObject(Running, INFINITE);
  CloseHandle(thread);
  CloseHandle(Running);
  Watching = true;
}
