#include "watchdog.h"

#include <windows.h>

#include "exception_catch.h"

namespace {

// The call in flight as the calling thread publishes it. The caller writes
// Started and Current first and InFlight last, by an interlocked exchange
// (a full barrier on every processor), so a watchdog that reads a serial
// number in InFlight reads the start and the record that go with it,
// unless the call ended meanwhile, which a second read of InFlight shows.
enum : LONG {
  NoCall = 0,   // between calls
  GivenUp = -1  // the watchdog took the hung call; it never returns
};
volatile LONG InFlight = NoCall;     // the serial number of the call in flight
volatile DWORD Started;              // GetTickCount when it started
const CallRecord *volatile Current;  // its record, as it was entered
LONG LastSerial;                     // the caller's own: the last number given

HANDLE Running;  // set once the thread runs
DWORD Limit;     // milliseconds a call may take
void (*OnHung)(const CallRecord &call, void *context);
void *HungContext;  // handed to OnHung
bool Watching;      // the thread runs

LONG NextSerial() {
  if (++LastSerial <= NoCall) LastSerial = 1;  // after 2^31 calls: 0 and -1 are taken
  return LastSerial;
}

// Reads InFlight with a full barrier on either side.
LONG CallInFlight() { return InterlockedCompareExchange(&InFlight, NoCall, NoCall); }

}  // namespace

void WatchCallStarting(const CallRecord &call) {
  if (!Watching) return;
  Current = &call;
  Started = GetTickCount();
  InterlockedExchange(&InFlight, NextSerial());
}

// Runs before the returned call's record is touched; once the watchdog has
// taken the call, the call stays here for good.
void WatchCallReturning() {
  if (!Watching) return;
  LONG serial = LastSerial;
  if (InterlockedCompareExchange(&InFlight, NoCall, serial) == serial) return;
  for (;;) Sleep(INFINITE);  // onHung is ending the process
}

namespace {

// Reads the call in flight: true with its serial number and start when
// there is one, false when there is none.
bool SeeCallInFlight(LONG &serial, DWORD &started) {
  for (;;) {
    serial = CallInFlight();
    if (serial == NoCall || serial == GivenUp) return false;
    started = Started;
    if (CallInFlight() == serial) return true;
  }
}

// Sleeps until the deadline of the call in flight, or a short while when
// none is; returns the call when its time is up.
const CallRecord *AwaitHungCall() {
  for (;;) {
    LONG serial;
    DWORD started;
    if (!SeeCallInFlight(serial, started)) {
      Sleep(Limit < (DWORD)IdleLookMilliseconds ? Limit : (DWORD)IdleLookMilliseconds);
      continue;
    }
    DWORD elapsed = GetTickCount() - started;
    if (elapsed < Limit) {
      Sleep(Limit - elapsed);
      continue;
    }
    // Taken only if it is still the same call: from here on it cannot
    // return past WatchCallReturning, so its record holds still.
    if (InterlockedCompareExchange(&InFlight, GivenUp, serial) == serial) return Current;
  }
}

DWORD WINAPI WatchCalls(void *) {
  NoteZelcheckThread();
  SetEvent(Running);  // StartWatchdog may return
  const CallRecord *hung = AwaitHungCall();
  OnHung(*hung, HungContext);  // ends the process
  for (;;) Sleep(INFINITE);
}

}  // namespace

void StartWatchdog(int milliseconds, void (*onHung)(const CallRecord &call, void *context),
                   void *context) {
  if (milliseconds <= 0) return;
  Limit = (DWORD)milliseconds;
  OnHung = onHung;
  HungContext = context;
  Running = CreateEventA(NULL, TRUE, FALSE, NULL);
  if (Running == NULL) return;
  HANDLE thread = CreateThread(NULL, 0, WatchCalls, NULL, 0, NULL);
  if (thread == NULL) return;
  // A process that ends while its new thread is still starting can crash
  // under Wine; the thread says when it runs.
  WaitForSingleObject(Running, INFINITE);
  CloseHandle(thread);
  CloseHandle(Running);
  Watching = true;
}
