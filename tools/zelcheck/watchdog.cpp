#include "watchdog.h"

#include <windows.h>

namespace {

CRITICAL_SECTION Lock;  // guards the fields below
HANDLE Wake;            // set as each call starts
DWORD Limit;            // milliseconds a call may take
bool InProgress;        // a call has started and not returned
DWORD Started;          // GetTickCount when it started
CallRecord Current;     // as it was entered
void (*OnHung)(const CallRecord &call);

void CallStarting(const CallRecord &call) {
  EnterCriticalSection(&Lock);
  Current = call;
  Started = GetTickCount();
  InProgress = true;
  LeaveCriticalSection(&Lock);
  SetEvent(Wake);
}

// Runs before the returned call's record is touched; once the watchdog has
// given up, it holds the lock for good and the call stays where it is.
void CallReturning() {
  EnterCriticalSection(&Lock);
  InProgress = false;
  LeaveCriticalSection(&Lock);
}

DWORD WINAPI WatchCalls(void *) {
  for (;;) {
    DWORD wait = INFINITE;
    EnterCriticalSection(&Lock);
    if (InProgress) {
      DWORD elapsed = GetTickCount() - Started;
      if (elapsed >= Limit) OnHung(Current);  // ends the process
      wait = Limit - elapsed;
    }
    LeaveCriticalSection(&Lock);
    WaitForSingleObject(Wake, wait);
  }
}

}  // namespace

void StartWatchdog(int seconds, void (*onHung)(const CallRecord &call)) {
  if (seconds <= 0) return;
  InitializeCriticalSection(&Lock);
  Wake = CreateEventA(NULL, FALSE, FALSE, NULL);
  Limit = (DWORD)seconds * 1000;
  OnHung = onHung;
  HANDLE thread = CreateThread(NULL, 0, WatchCalls, NULL, 0, NULL);
  if (Wake == NULL || thread == NULL) return;
  CloseHandle(thread);
  AddCallObserver({CallStarting, nullptr});
  SetCallReturnGate(CallReturning);
}
