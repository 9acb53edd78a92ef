#include "call_guard.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <windows.h>

#include <cpuid.h>

#include "call_guard_x86.h"
#include "call_record.h"
#include "check_run.h"
#include "contract_checks.h"
#include "driver/driver_table.h"
#include "driver_watch.h"
#include "entry_shapes.h"
#include "exception_catch.h"
#include "guarded_memory.h"
#include "heap_check.h"

namespace {

const void *Targets[ZelEntryPointCount];  // the entry points behind the stubs
bool CheckContract;  // guarded memory and the machine state checked
// Each entry point that returned from a call made with ESP a multiple of 16.
bool ReturnedAligned[ZelEntryPointCount];

// ESP mod 16 at every call of run: run 1 (and the shutdown question, run 0)
// as zeltest's compiler calls, aligned; run 2 at 4, run 3 at 8, run 4 at
// 12, and so on, so that over four runs every call is made at every offset
// Windows allows.
uint32_t EspMod16OfRun(int run) { return run <= 1 ? 0 : (uint32_t)((run - 1) % 4) * 4; }

// The address a general-protection fault reports as touched: the fault an
// aligned SSE access (movaps, movdqa) raises on an address that is not a
// multiple of 16, where a bad pointer would report its own address.
const uint32_t ProtectionFaultAddress = 0xFFFFFFFFu;

// The exception call raised, named; a protection fault of a call made off
// a multiple of 16, by an entry point that has returned from aligned
// calls, is put down to the stack it needs aligned.
DriverException RaisedInCall(const CaughtException &caught, int index, int call) {
  DriverException raised = CallException(caught, RunCalls()[call], RunCalls());
  if (ZelGuardStackOffset != 0 && ReturnedAligned[index] && !raised.Abort &&
      raised.Code == EXCEPTION_ACCESS_VIOLATION &&
      raised.AccessAddress == ProtectionFaultAddress) {
    raised.MisalignedBy = (int)((16 - ZelGuardStackOffset) % 16);  // ESP mod 16
    raised.Message = DriverExceptionMessage(raised, RunCalls());
  }
  return raised;
}

// The CPUID feature bit of SSE (leaf 1, edx bit 25), which MXCSR needs.
bool ProcessorHasSse() {
  unsigned eax, ebx, ecx, edx;
  return __get_cpuid(1, &eax, &ebx, &ecx, &edx) && (edx & (1u << 25)) != 0;
}

// Completes the record of call index, which returned: with the contract
// checked, checks what it left in guarded memory, hands the program what
// the driver wrote, then checks the arguments as both saw them.
void EndReturnedCall(int index, const ZelGuardedState &state, const uint32_t *words, int count,
                     uint32_t result, int difference, int64_t microseconds) {
  if (!CheckContract || state.Stopped) {
    NoteCallEnded(index, words, nullptr, result, difference, microseconds);
    return;
  }
  CallRecord handed = GuardedView(RunCalls()[index]);
  std::vector<ContractFault> findings = CheckMachineState(handed, state);
  std::vector<ContractFault> guards = CheckGuardBytes(handed);
  findings.insert(findings.end(), guards.begin(), guards.end());
  for (const ContractFault &finding : findings) NoteContractFault(finding);
  int written[MaxEntryArguments];
  CopyBackArguments(handed.Entry, words, count, written);
  NoteCallEnded(index, words, written, result, difference, microseconds);
  for (const ContractFault &finding : CheckArgumentValues(handed, RunCalls()[index]))
    NoteContractFault(finding);
}

// Returns the fault of a call that left the stack pointer difference
// bytes from where __stdcall leaves it.
ContractFault ConventionFault(const CallRecord &call, int difference) {
  ContractFault fault = MakeContractFault(call, ContractConvention, "stack pointer", "", "", "");
  fault.ArgumentBytes = EntryArgumentBytes[call.Entry];
  fault.StackDifference = difference;
  fault.Before = std::to_string(fault.ArgumentBytes);
  fault.After = std::to_string(fault.ArgumentBytes + difference);
  fault.Message = DescribeConventionFault(fault.EntryPoint, fault.ArgumentBytes, difference);
  return fault;
}

// A call that touched a page beside a copy, or left the stack pointer off,
// leaves nothing to go on with: the kinds of those findings stop the run.
static_assert(ContractKindStopsRun(ContractOutOfBounds), "a touch of guarded memory stops the run");
static_assert(ContractKindStopsRun(ContractConvention), "a stack pointer off stops the run");

// The fault of a call after which a heap of the process failed its check.
ContractFault HeapFault(const CallRecord &call, uintptr_t heap) {
  char address[16];
  snprintf(address, sizeof address, "0x%08X", (unsigned)heap);
  ContractFault fault = MakeContractFault(call, ContractHeapDamaged, "heap", "", address, "");
  fault.Message = std::string(DriverEntryNames[call.Entry]) + " damaged the heap at " + address +
                  ": the system's check of it failed right after the call (a write past a "
                  "block it allocated, or a block freed twice)";
  return fault;
}

// Calls the entry point behind stub index with words, recording the call;
// with the contract checked, through copies of the pointer arguments in
// guarded memory. Stops the run after a call that raised an exception,
// touched a page beside a copy or left the stack pointer off. Holds no
// object with a destructor, since StopRun leaves by longjmp.
uint32_t RecordedCall(int index, const uint32_t *words, int count) {
  uint32_t guarded[MaxEntryArguments];
  const uint32_t *passed = words;
  if (CheckContract) {
    PlaceArgumentsInGuardedMemory(index, words, count, guarded);
    passed = guarded;
  }
  int call = NoteCallStarting(index, passed, words, count);
  ZelGuardStackOffset = (16 - EspMod16OfRun(RunCalls()[call].Run)) % 16;
  uint32_t result = 0;
  ZelGuardedState state;
  CaughtException caught;
  DriverCallStarting(index);
  int64_t start = MicrosecondsNow();
  int difference = CatchingGuardedCall(Targets[index], passed, count, &result, &state, caught);
  int64_t microseconds = MicrosecondsNow() - start;
  DriverCallEnded(RunCalls()[call]);
  // A call the watch refused to let end the process: named, and the run stops.
  if (caught.Caught && caught.Code == RefusedEndingCode) StopRun();
  if (caught.Caught && !TouchedGuardedMemory(caught)) {
    NoteCallRaised(call);
    NoteRunException(RaisedInCall(caught, index, call));
    StopRun();
  }
  if (ZelGuardStackOffset == 0 && !caught.Caught) ReturnedAligned[index] = true;
  PassCallReturnGate();
  if (state.Stopped) difference = 0;
  EndReturnedCall(call, state, words, count, result, difference, microseconds);
  const CallRecord &record = RunCalls()[call];
  if (state.Stopped) {
    NoteContractFault(OutOfBoundsFault(record));
    StopRun();
  }
  if (difference != 0) {
    NoteContractFault(ConventionFault(record, difference));
    StopRun();
  }
  uintptr_t heap = 0;
  if (!ProcessHeapsIntact(heap)) {
    NoteContractFault(HeapFault(record, heap));
    StopRun();
  }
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

int64_t MicrosecondsNow() {
  static LARGE_INTEGER frequency;
  if (frequency.QuadPart == 0) QueryPerformanceFrequency(&frequency);
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return (int64_t)(now.QuadPart / frequency.QuadPart * 1000000 +
                   now.QuadPart % frequency.QuadPart * 1000000 / frequency.QuadPart);
}

bool InstallCallGuards(DriverEntryTable &table, bool checkContract, uint32_t seed) {
  ZelGuardHasSse = ProcessorHasSse();
  CheckContract = checkContract;
  if (checkContract && !PrepareGuardedMemory(seed)) return false;
#define ZEL_INSTALL_GUARD(name, result, parameters)                  \
  Targets[name##Index] = reinterpret_cast<const void *>(table.name); \
  table.name = &GuardStub<name##Index, name##Shape>::Call;
  ZEL_ENTRY_POINTS(ZEL_INSTALL_GUARD)
#undef ZEL_INSTALL_GUARD
  return true;
}
