// The watchdog in process: calls that return in time are never named,
// however many run back to back past the timeout; a call that does not
// return is handed over as it was entered, and not before its time is up.
// How late after the timeout it is named is printed, not judged: it
// depends on how busy the machine is.
#include <gtest/gtest.h>

#include <stdint.h>
#include <windows.h>

#include "call_record.h"
#include "watchdog.h"

namespace {

enum { TimeoutMilliseconds = 200 };

HANDLE Named;              // set when the watchdog names a call
const CallRecord *Hung;    // the record it named
DWORD NamedAt;             // GetTickCount then

void NoteHungCall(const CallRecord &call, void *context) {
  Hung = &call;
  NamedAt = GetTickCount();
  *static_cast<int *>(context) += 1;
  SetEvent(Named);
  for (;;) Sleep(INFINITE);  // as zelcheck's own ends the process here
}

int TimesNamed;

// One process, one watchdog: the calls that return first, then the one
// that hangs (which never returns, so it comes last).
TEST(Watchdog, NamesOnlyTheCallThatHangsAndNotBeforeItsTimeout) {
  Named = CreateEventA(NULL, TRUE, FALSE, NULL);
  StartWatchdog(TimeoutMilliseconds, NoteHungCall, &TimesNamed);

  // Back-to-back calls of 0 to 2 ms for three timeouts: each returns.
  CallRecord quick;
  quick.Entry = Zel_TestIndex;
  DWORD start = GetTickCount();
  int calls = 0;
  while (GetTickCount() - start < 3 * TimeoutMilliseconds) {
    quick.Number = ++calls;
    WatchCallStarting(quick);
    if (calls % 100 == 0) Sleep(2);
    WatchCallReturning();
  }
  // Calls with pauses between them longer than the watchdog's idle look.
  for (int i = 0; i < 3; ++i) {
    WatchCallStarting(quick);
    Sleep(TimeoutMilliseconds / 2);
    WatchCallReturning();
    Sleep(IdleLookMilliseconds * 2);
  }
  EXPECT_EQ(WaitForSingleObject(Named, 0), WAIT_TIMEOUT);
  EXPECT_EQ(TimesNamed, 0);

  // A call that does not return: started after a pause, so the watchdog
  // last saw no call.
  Sleep(IdleLookMilliseconds / 2);
  CallRecord hanging;
  hanging.Run = 7;
  hanging.Number = 4;
  hanging.Entry = Zel_NumericIndex;
  hanging.Words[0] = 0x1234;
  DWORD entered = GetTickCount();
  WatchCallStarting(hanging);
  ASSERT_EQ(WaitForSingleObject(Named, 30000), WAIT_OBJECT_0);
  EXPECT_EQ(Hung, &hanging);
  EXPECT_EQ(TimesNamed, 1);
  EXPECT_EQ(hanging.Run, 7);
  EXPECT_EQ(hanging.Number, 4);
  EXPECT_EQ(hanging.Words[0], 0x1234u);
  DWORD took = NamedAt - entered;
  EXPECT_GE(took, (DWORD)TimeoutMilliseconds);
  printf("named %lu ms after the call started (timeout %d ms, %d calls watched before)\n",
         (unsigned long)took, (int)TimeoutMilliseconds, calls);
}

}  // namespace
