// The thunks of the breaks_state variant, in GNU assembly (i686, leading
// underscore). Each thunk takes its caller's return address off the stack,
// calls the real entry point (which removes the arguments, __stdcall),
// then breaks what SimBreaks_<name> asks and returns to the caller: the
// stack pointer stays right, so only the state it was asked to break is
// wrong. EBX, ESI, EDI and EBP become 0x5A5A5A5A; the x87 control word and
// MXCSR get their rounding bits flipped; one value (1.0) is left on the x87
// stack; the direction flag is set last, just before the return. The
// statics make it single-threaded, as the driver's callers are.
#include <cstring>

#include "breaks_state.h"
#include "driver/driver_table.h"

#if !defined(__i386__)
#error "the breaks_state thunks are written for 32-bit x86"
#endif

extern "C" {
#define SIM_DECLARE_ENTRY(name, result, parameters) name##Proc name;
ZEL_ENTRY_POINTS(SIM_DECLARE_ENTRY)
#undef SIM_DECLARE_ENTRY

// What each thunk calls, and what it breaks afterwards.
#define SIM_THUNK_DATA(name, result, parameters)                 \
  void *SimReal_##name = reinterpret_cast<void *>(&name); \
  uint32_t SimBreaks_##name;
ZEL_ENTRY_POINTS(SIM_THUNK_DATA)
#undef SIM_THUNK_DATA
}

void SetStateBreaks(const char *entry, uint32_t breaks) {
#define SIM_SET_BREAKS(name, result, parameters) \
  if (std::strcmp(entry, #name) == 0) SimBreaks_##name |= breaks;
  ZEL_ENTRY_POINTS(SIM_SET_BREAKS)
#undef SIM_SET_BREAKS
}

// The bits tested below are SimStateBreak's (scenario.h): ebx 1, esi 2,
// edi 4, ebp 8, direction flag 16, control word 32, MXCSR 64, x87 stack 128.
#define SIM_THUNK_LINE(name, result, parameters) "  SIM_THUNK " #name "\n"
asm(R"(
  .bss
sim_return: .space 4
sim_word: .space 4
  .text
  .macro SIM_THUNK name
  .globl _SimBreaking_\name
_SimBreaking_\name:
  popl sim_return
  call *_SimReal_\name
  movl _SimBreaks_\name, %edx
  jmp sim_break
  .endm
sim_break:
  testl $1, %edx
  jz 1f
  movl $0x5A5A5A5A, %ebx
1:
  testl $2, %edx
  jz 2f
  movl $0x5A5A5A5A, %esi
2:
  testl $4, %edx
  jz 3f
  movl $0x5A5A5A5A, %edi
3:
  testl $8, %edx
  jz 4f
  movl $0x5A5A5A5A, %ebp
4:
  testl $32, %edx
  jz 5f
  fnstcw sim_word
  xorw $0x0C00, sim_word
  fldcw sim_word
5:
  testl $64, %edx
  jz 6f
  stmxcsr sim_word
  xorl $0x6000, sim_word
  ldmxcsr sim_word
6:
  testl $128, %edx
  jz 7f
  fld1
7:
  pushl sim_return
  testl $16, %edx
  jz 8f
  std
8:
  ret
)" ZEL_ENTRY_POINTS(SIM_THUNK_LINE));
#undef SIM_THUNK_LINE
