// The one piece of assembly in zelcheck: a driver call whose stack pointer,
// callee-saved registers, direction flag, x87 state and MXCSR are taken
// right before and right after it. 32-bit x86 only.
#ifndef ZELCHECK_CALL_GUARD_X86_H
#define ZELCHECK_CALL_GUARD_X86_H

#include <stdint.h>

// What a callee must leave as it found it. The offsets are used by the
// assembly; do not reorder.
struct ZelMachineState {
  uint32_t Ebx, Esi, Edi, Ebp;  // 0, 4, 8, 12
  uint32_t Flags;               // 16: EFLAGS (bit 10 the direction flag)
  uint32_t ControlWord;         // 20: x87 control word, low 16 bits
  uint32_t TagWord;             // 24: x87 tag word, 0xFFFF: register stack empty
  uint32_t Mxcsr;               // 28: 0 unless ZelGuardHasSse
};

struct ZelGuardedState {
  ZelMachineState Before;  // 0: as the callee was entered
  ZelMachineState After;   // 32: as it returned
  uint32_t Stopped;        // 64: 1 when ZelGuardStopPoint ended the call
};

// Nonzero when the processor has SSE (MXCSR is then taken and put back);
// set before the first call.
extern "C" int ZelGuardHasSse;

// How far below a multiple of 16 the stack pointer lies at the call: 0, 4,
// 8 or 12 (ESP mod 16 is then 0, 12, 8 or 4). Windows guarantees only 4
// bytes of alignment, so the guard varies it over the runs.
extern "C" uint32_t ZelGuardStackOffset;

// Pushes count 32-bit arguments (arguments[0] nearest the return address,
// as C pushes them, the last pushed ZelGuardStackOffset bytes below a
// multiple of 16), calls target and stores its eax in *result and the
// machine state around the call in *state. Returns the stack pointer after
// the call minus the one a __stdcall callee leaves: 0 when the callee
// removed exactly the count * 4 bytes, -count * 4 for a __cdecl callee.
// Whatever the callee did, the stack pointer, ebx, esi, edi and ebp are put
// back, the direction flag cleared, and the x87 state (control word, an
// empty register stack) and MXCSR set as before the call.
extern "C" int ZelGuardedCall(const void *target, const uint32_t *arguments,
                              int count, uint32_t *result, ZelGuardedState *state);

// Where a handler that ends a guarded call jumps, once the driver's frames
// are unwound: the guard then returns from ZelGuardedCall as after the
// call, with Stopped set and the stack and exception chain as before.
extern "C" void ZelGuardStopPoint(void);

// The exception frame the guard registers for the call in progress (the
// target of the unwinding); null between calls.
extern "C" void *ZelGuardRegistration;

// The handler of that frame (exception_catch.cpp), as the system calls it
// (cdecl, the compiler's default): the exception record, the frame, the
// context and the dispatcher's data. It keeps the exception and ends the
// call; it returns only to pass on an unwinding.
extern "C" int ZelGuardFrameHandler(void *record, void *frame, void *context, void *dispatcher);

#endif
