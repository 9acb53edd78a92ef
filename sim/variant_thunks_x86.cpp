// The thunks of the variants that make one mistake in how an entry point
// treats its caller, in GNU assembly (i686, leading underscore). Each is
// exported under the entry point's name (variants/*.def) and jumps to the
// real entry point, which removes the arguments (__stdcall) and returns to
// the caller directly:
//   SimAligned_Zel_Numeric  loads 16 bytes with movaps from where its
//     arguments begin, as code built to assume a 16-byte aligned stack
//     loads its locals: it faults unless ESP was a multiple of 16 at the call;
//   SimLeaving_Zel_String   hands the real entry point a status of its own,
//     so the caller's UnitStatus is never written;
//   SimAppending_Zel_String hands it the text buffer 3 bytes on, as a
//     strcat after 3 stale characters writes it.
#if !defined(__i386__)
#error "the variant thunks are written for 32-bit x86"
#endif

#include "driver/driver_table.h"

extern "C" {
Zel_NumericProc Zel_Numeric;
Zel_StringProc Zel_String;
int16_t SimIgnoredStatus;  // what SimLeaving_Zel_String's callee writes instead
// The real entry points, jumped to through these.
void *SimRealNumeric = reinterpret_cast<void *>(&Zel_Numeric);
void *SimRealString = reinterpret_cast<void *>(&Zel_String);
}

asm(R"(
  .text
  .globl _SimAligned_Zel_Numeric
_SimAligned_Zel_Numeric:
  movups %xmm0, sim_saved_xmm0
  movaps 4(%esp), %xmm0      # the arguments, where ESP was at the call
  movups sim_saved_xmm0, %xmm0
  jmp *_SimRealNumeric

  .globl _SimLeaving_Zel_String
_SimLeaving_Zel_String:
  movl $_SimIgnoredStatus, 20(%esp)   # the 5th argument: UnitStatus
  jmp *_SimRealString

  .globl _SimAppending_Zel_String
_SimAppending_Zel_String:
  addl $3, 12(%esp)                   # the 3rd argument: the text buffer
  jmp *_SimRealString

  .bss
  .balign 16
sim_saved_xmm0: .space 16
)");
