#include "sim_crash.h"

#include <windows.h>

#include <cstdint>
#include <stdexcept>

namespace {

// A bad pointer the compiler cannot see through: it comes from a volatile.
volatile uintptr_t BadAddress = 0;

// Each level keeps a block of its own and uses it after the call below, so
// no frame can be folded away; depth never runs out before the stack does.
__attribute__((noinline)) int RecurseWithoutEnd(volatile uint8_t *above, uint32_t depth) {
  volatile uint8_t block[1024];
  block[0] = static_cast<uint8_t>(above[0] + 1);
  if (depth == 0) return block[0];
  return RecurseWithoutEnd(block, depth - 1) + block[0];
}

// What a throw of the compilers that throw through the system's exceptions
// raises: their code and their three parameters (a magic number, the
// object thrown, its type information, left null here).
void RaiseCxxException() {
  static int thrown = 1;
  const ULONG_PTR parameters[3] = {0x19930520, reinterpret_cast<ULONG_PTR>(&thrown), 0};
  RaiseException(0xE06D7363, EXCEPTION_NONCONTINUABLE, 3, parameters);
}

DWORD WINAPI WaitForever(void *) {
  for (;;) Sleep(INFINITE);
}

// A driver's polling thread, in the library's own code: once the library
// is released, its next instruction is gone.
DWORD WINAPI PollForever(void *) {
  volatile uint32_t polls = 0;
  for (;;) {
    Sleep(10);
    polls = polls + 1;
  }
}

// Starts a thread and waits for it. In DllMain, where the loader lock is
// held, the thread cannot even start: the deadlock.
void WaitForOwnThread() {
  HANDLE thread = CreateThread(NULL, 0, WaitForever, NULL, 0, NULL);
  if (thread != NULL) WaitForSingleObject(thread, INFINITE);
  for (;;) Sleep(INFINITE);
}

volatile size_t OverrunBytes = 40;  // what a 16-byte block is given

void OverrunHeapBlock() {
  volatile uint8_t *block = static_cast<uint8_t *>(HeapAlloc(GetProcessHeap(), 0, 16));
  if (block == nullptr) return;
  for (size_t i = 0; i < OverrunBytes; ++i) block[i] = 0x5A;
}

}  // namespace

void CommitCrash(const SimCrash &crash) {
  switch (crash.Kind) {
    case SimCrashNone: return;
    case SimCrashRead: (void)*reinterpret_cast<volatile int *>(BadAddress + 0x10); return;
    case SimCrashWrite: *reinterpret_cast<volatile int *>(BadAddress) = 1; return;
    case SimCrashDivide: {
      volatile int dividend = 1, zero = static_cast<int>(BadAddress);
      volatile int quotient = dividend / zero;
      (void)quotient;
      return;
    }
    case SimCrashIllegal: __asm__ volatile("ud2"); return;
    case SimCrashStackOverflow: {
      volatile uint8_t start = 0;
      (void)RecurseWithoutEnd(&start, 0xFFFFFFFF);
      return;
    }
    case SimCrashBreakpoint: __asm__ volatile("int3"); return;
    case SimCrashThrow: throw std::runtime_error("the sim's crash key");
    case SimCrashCxx: RaiseCxxException(); return;
    case SimCrashRaise: RaiseException(crash.Code, 0, 0, nullptr); return;
    case SimCrashExit: ExitProcess(crash.Code); return;
    case SimCrashHang: WaitForOwnThread(); return;
    case SimCrashSleep: Sleep(crash.Code); return;
    case SimCrashHeapOverrun: OverrunHeapBlock(); return;
    case SimCrashLeftThread: {
      HANDLE thread = CreateThread(NULL, 0, PollForever, NULL, 0, NULL);
      if (thread != NULL) CloseHandle(thread);
      return;
    }
  }
}
