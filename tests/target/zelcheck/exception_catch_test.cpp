// The guard's exception frame and the last lines, in process (target only):
// every kind of exception a callee raises ends the call with its record
// kept, the frames as before; a callee's own frames come first and are
// unwound; the stack overflows, and is caught, again and again; what no
// call catches ends the process with 7 (the driver's) or 8 (zelcheck's).
#include <gtest/gtest.h>

#include <stdint.h>
#include <stdlib.h>

#include <windows.h>

#include "exception_catch.h"

namespace {

volatile uintptr_t BadAddress = 0;  // a null the compiler cannot see through

uint32_t __stdcall WriteNull(uint32_t) {
  *reinterpret_cast<volatile int *>(BadAddress) = 1;
  return 0;
}

uint32_t __stdcall ReadBad(uint32_t) {
  return (uint32_t)*reinterpret_cast<volatile int *>(BadAddress + 0x20);
}

uint32_t __stdcall Divide(uint32_t) {
  volatile int dividend = 1, zero = (int)BadAddress;
  return (uint32_t)(dividend / zero);
}

uint32_t __stdcall Undefined(uint32_t) {
  __asm__ volatile("ud2");
  return 0;
}

uint32_t __stdcall Breakpoint(uint32_t) {
  __asm__ volatile("int3");
  return 0;
}

uint32_t __stdcall RaiseOwnCode(uint32_t) {
  const ULONG_PTR parameters[2] = {7, 9};
  RaiseException(0xE0000042, 0, 2, parameters);
  return 0;
}

uint32_t __stdcall RaiseNoncontinuable(uint32_t) {
  RaiseException(0xE06D7363, EXCEPTION_NONCONTINUABLE, 0, nullptr);
  return 0;
}

__attribute__((noinline)) int Deeper(volatile uint8_t *above, uint32_t depth) {
  volatile uint8_t block[1024];
  block[0] = (uint8_t)(above[0] + 1);
  if (depth == 0) return block[0];
  return Deeper(block, depth - 1) + block[0];
}

uint32_t __stdcall Overflow(uint32_t) {
  volatile uint8_t start = 0;
  return (uint32_t)Deeper(&start, 0xFFFFFFFF);
}

// A deep recursion that ends (about 1 MB of the 2 MB stack): the stack
// must still grow after an overflow was caught.
uint32_t __stdcall DeepButFinite(uint32_t) {
  volatile uint8_t start = 0;
  return (uint32_t)Deeper(&start, 1000);
}

uint32_t __stdcall CallAbort(uint32_t) {
  abort();
}

uint32_t __stdcall Returns42(uint32_t word) { return word + 41; }

void *ExceptionChain() {
  void *head;
  __asm__ volatile("movl %%fs:0, %0" : "=r"(head));
  return head;
}

struct Registration {
  Registration *Next;
  void *Handler;
};

// A frame of the callee's own, as a driver's __try or C++ code registers it.
int Handled, Unwound;

EXCEPTION_DISPOSITION __cdecl OwnHandler(EXCEPTION_RECORD *record, void *, CONTEXT *, void *) {
  if (record->ExceptionFlags & EXCEPTION_UNWINDING) {
    ++Unwound;
    return ExceptionContinueSearch;
  }
  if (record->ExceptionCode != 0xE0000077) return ExceptionContinueSearch;
  ++Handled;
  return ExceptionContinueExecution;
}

// Raises 0xE0000077, which its own frame handles (execution goes on), then
// code, which it leaves to whoever is outside.
uint32_t RaiseUnderOwnFrame(DWORD code) {
  Registration own = {(Registration *)ExceptionChain(), (void *)OwnHandler};
  __asm__ volatile("movl %0, %%fs:0" : : "r"(&own) : "memory");
  RaiseException(0xE0000077, 0, 0, nullptr);
  if (code != 0) RaiseException(code, 0, 0, nullptr);
  __asm__ volatile("movl %0, %%fs:0" : : "r"(own.Next) : "memory");
  return (uint32_t)Handled;
}

uint32_t __stdcall HandlesItsOwn(uint32_t) { return RaiseUnderOwnFrame(0); }

uint32_t __stdcall LeavesOneToTheGuard(uint32_t) { return RaiseUnderOwnFrame(0xE0000078); }

struct Outcome {
  CaughtException Caught;
  uint32_t Result = 0;
  ZelGuardedState State;
};

Outcome GuardedCall(uint32_t(__stdcall *callee)(uint32_t)) {
  Outcome outcome;
  uint32_t word = 1;
  void *chain = ExceptionChain();
  CatchingGuardedCall((const void *)callee, &word, 1, &outcome.Result, &outcome.State,
                      outcome.Caught);
  EXPECT_EQ(chain, ExceptionChain()) << "the frames as before the call";
  EXPECT_EQ(nullptr, ZelGuardRegistration) << "no call in progress";
  return outcome;
}

std::string ThisProgramsName() {
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(NULL, path, sizeof path);
  std::string name(path, length);
  return name.substr(name.find_last_of("\\/") + 1);
}

struct KindCase {
  const char *Reason;
  uint32_t(__stdcall *Callee)(uint32_t);
  uint32_t Code;
  int Access;             // -1: not an access violation
  uintptr_t Touched;
  bool InThisProgram;     // the address lies in this program's code
};

TEST(ExceptionCatch, EveryKindEndsTheCallWithItsRecord) {
  InstallLastLineHandlers();
  const KindCase cases[] = {
      {"a write through null", WriteNull, 0xC0000005, 1, 0, true},
      {"a read through a bad pointer", ReadBad, 0xC0000005, 0, 0x20, true},
      {"a division by zero", Divide, 0xC0000094, -1, 0, true},
      {"an undefined instruction", Undefined, 0xC000001D, -1, 0, true},
      {"a breakpoint", Breakpoint, 0x80000003, -1, 0, true},
      {"a code of its own, continuable", RaiseOwnCode, 0xE0000042, -1, 0, false},
      {"a noncontinuable C++ exception: unwound, not continued", RaiseNoncontinuable,
       0xE06D7363, -1, 0, false},
      {"the stack overflows", Overflow, 0xC00000FD, -1, 0, true},
  };
  HMODULE program = GetModuleHandleA(NULL);
  for (const KindCase &row : cases) {
    Outcome got = GuardedCall(row.Callee);
    EXPECT_TRUE(got.Caught.Caught) << row.Reason;
    EXPECT_FALSE(got.Caught.Abort) << row.Reason;
    EXPECT_EQ(1u, got.State.Stopped) << row.Reason;
    EXPECT_EQ(row.Code, got.Caught.Code) << row.Reason;
    if (row.Access >= 0) {
      EXPECT_EQ((uintptr_t)row.Access, got.Caught.Parameters[0]) << row.Reason;
      EXPECT_EQ(row.Touched, got.Caught.Parameters[1]) << row.Reason;
    }
    EXPECT_EQ(row.InThisProgram, got.Caught.ModuleBase == (uintptr_t)program) << row.Reason;
    if (row.InThisProgram) {
      EXPECT_EQ(ThisProgramsName(), got.Caught.Module) << row.Reason;
    }
  }
  Outcome plain = GuardedCall(Returns42);
  EXPECT_FALSE(plain.Caught.Caught) << "a call that returns";
  EXPECT_EQ(0u, plain.State.Stopped);
  EXPECT_EQ(42u, plain.Result);
}

TEST(ExceptionCatch, AbortInACallEndsItAndIsCaughtAgainLater) {
  InstallLastLineHandlers();
  for (int round = 0; round < 2; ++round) {
    Outcome got = GuardedCall(CallAbort);
    EXPECT_TRUE(got.Caught.Caught && got.Caught.Abort) << "round " << round;
    EXPECT_EQ(1u, got.State.Stopped) << "round " << round;
  }
}

TEST(ExceptionCatch, TheStackOverflowsAgainAndStillGrows) {
  for (int round = 0; round < 3; ++round) {
    Outcome got = GuardedCall(Overflow);
    EXPECT_EQ(0xC00000FDu, got.Caught.Code) << "round " << round;
    Outcome deep = GuardedCall(DeepButFinite);
    EXPECT_FALSE(deep.Caught.Caught) << "a deep call after round " << round;
    EXPECT_EQ(0u, deep.State.Stopped);
  }
}

TEST(ExceptionCatch, TheCalleesOwnFramesComeFirstAndAreUnwound) {
  Handled = Unwound = 0;
  Outcome own = GuardedCall(HandlesItsOwn);
  EXPECT_FALSE(own.Caught.Caught) << "handled by the callee's own frame";
  EXPECT_EQ(1u, own.Result);
  Handled = Unwound = 0;
  Outcome left = GuardedCall(LeavesOneToTheGuard);
  EXPECT_TRUE(left.Caught.Caught);
  EXPECT_EQ(0xE0000078u, left.Caught.Code);
  EXPECT_EQ(1, Unwound) << "the callee's frame told of the unwinding";
}

DWORD WINAPI WriteNullOnAThread(void *) {
  WriteNull(0);
  return 0;
}

// What no call catches: the driver's (a thread zelcheck did not start, an
// address in the driver's module) ends with 7, zelcheck's own with 8, a
// line on stderr saying which. (Death tests take GoogleTest's simple
// regular expressions here: no character classes.)
TEST(ExceptionCatchDeathTest, WhatNoCallCatchesEndsWithACodeOfItsOwn) {
  EXPECT_EXIT(
      {
        InstallLastLineHandlers();
        HANDLE thread = CreateThread(NULL, 0, WriteNullOnAThread, NULL, 0, NULL);
        WaitForSingleObject(thread, INFINITE);
      },
      ::testing::ExitedWithCode(7),
      "zelcheck: the driver raised exception 0xC0000005 \\(access violation\\) at "
      ".+\\+0x\\w+ outside any driver call; exit 7");
  EXPECT_EXIT(
      {
        InstallLastLineHandlers();
        NoteDriverModule(GetModuleHandleA(NULL));
        WriteNull(0);
      },
      ::testing::ExitedWithCode(7), "zelcheck: the driver raised exception 0xC0000005");
  EXPECT_EXIT(
      {
        InstallLastLineHandlers();
        WriteNull(0);
      },
      ::testing::ExitedWithCode(8),
      "zelcheck: exception 0xC0000005 \\(access violation\\) at .+\\.exe\\+0x\\w+ in "
      "zelcheck itself; exit 8 \\(please report it\\)");
  EXPECT_EXIT(
      {
        InstallLastLineHandlers();
        abort();
      },
      ::testing::ExitedWithCode(8), "zelcheck: abort\\(\\) in zelcheck itself; exit 8");
}

}  // namespace
