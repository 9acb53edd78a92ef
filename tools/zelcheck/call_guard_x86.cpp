// ZelGuardedCall in GNU assembly (AT&T syntax), for i686 with the leading
// underscore of 32-bit Windows C names. This is tool code, not product code:
// it exists only to measure what a driver's entry point does to the stack.
//
// The expected stack pointer is kept in ebx, which every x86 calling
// convention preserves, so a callee that removes too few or too many bytes
// cannot hide it; ebp addresses the guard's own arguments throughout. The
// stack is 16-byte aligned at the call, as the driver's compiler may assume.
#include "call_guard_x86.h"

#if !defined(__i386__)
#error "ZelGuardedCall is written for 32-bit x86"
#endif

asm(R"(
  .text
  .globl _ZelGuardedCall
  .def _ZelGuardedCall; .scl 2; .type 32; .endef
_ZelGuardedCall:
  pushl %ebp
  movl %esp, %ebp
  pushl %ebx
  pushl %esi
  pushl %edi
  movl 16(%ebp), %ecx        # count
  leal 0(,%ecx,4), %eax      # bytes of arguments
  movl %esp, %ebx
  subl %eax, %ebx
  andl $-16, %ebx            # the stack pointer at the call, aligned
  addl %eax, %ebx            # where a __stdcall callee leaves it
  movl %ebx, %esp
  movl 12(%ebp), %esi        # arguments
  leal (%esi,%ecx,4), %edx   # past the last one; push from the last down
1:
  testl %ecx, %ecx
  jz 2f
  subl $4, %edx
  pushl (%edx)
  decl %ecx
  jmp 1b
2:
  call *8(%ebp)
  movl 20(%ebp), %ecx        # result
  movl %eax, (%ecx)
  movl %esp, %eax
  subl %ebx, %eax            # after minus expected
  leal -12(%ebp), %esp       # back to the saved registers, whatever happened
  popl %edi
  popl %esi
  popl %ebx
  popl %ebp
  ret
)");
