#include "call_guard.h"

#include <stdint.h>
#include <string.h>

#include <windows.h>

#include "call_guard_x86.h"
#include "call_record.h"
#include "check_run.h"
#include "entry_index.h"

namespace {

// The parameter lists as plain function types, to take apart in GuardStub.
#define ZEL_GUARD_SHAPE(name, result, parameters) typedef result name##Shape parameters;
ZEL_ENTRY_POINTS(ZEL_GUARD_SHAPE)
#undef ZEL_GUARD_SHAPE

const void *Targets[ZelEntryPointCount];  // the entry points behind the stubs

int64_t MicrosecondsNow() {
  static LARGE_INTEGER frequency;
  if (frequency.QuadPart == 0) QueryPerformanceFrequency(&frequency);
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return (int64_t)(now.QuadPart / frequency.QuadPart * 1000000 +
                   now.QuadPart % frequency.QuadPart * 1000000 / frequency.QuadPart);
}

// Calls the entry point behind stub index with words, recording the call;
// stops the run after a call that left the stack pointer off. Holds no
// object with a destructor, since StopRunOnFault leaves by longjmp.
uint32_t RecordedCall(int index, const uint32_t *words, int count) {
  int call = NoteCallStarting(index, words, count);
  uint32_t result = 0;
  int64_t start = MicrosecondsNow();
  int difference = ZelGuardedCall(Targets[index], words, count, &result);
  NoteCallEnded(call, result, difference, MicrosecondsNow() - start);
  if (difference != 0) StopRunOnFault(index, difference);
  return result;
}

template <class Argument>
uint32_t StackWord(Argument argument) {
  static_assert(sizeof(Argument) == 4, "every driver argument is one 32-bit word");
  uint32_t word;
  memcpy(&word, &argument, sizeof word);
  return word;
}

// Call has exactly the entry point's type (the assignment in
// InstallCallGuards checks it) and hands its arguments on through the guard.
template <int Index, class Shape>
struct GuardStub;

template <int Index, class Result, class... Arguments>
struct GuardStub<Index, Result(Arguments...)> {
  static Result ZELAPI Call(Arguments... arguments) {
    const uint32_t words[sizeof...(Arguments) + 1] = {StackWord(arguments)...};
    return (Result)RecordedCall(Index, words, (int)sizeof...(Arguments));
  }
};

}  // namespace

void InstallCallGuards(DriverEntryTable &table) {
#define ZEL_INSTALL_GUARD(name, result, parameters)                  \
  Targets[name##Index] = reinterpret_cast<const void *>(table.name); \
  table.name = &GuardStub<name##Index, name##Shape>::Call;
  ZEL_ENTRY_POINTS(ZEL_INSTALL_GUARD)
#undef ZEL_INSTALL_GUARD
}
