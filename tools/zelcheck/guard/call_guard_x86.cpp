// ZelGuardedCall in GNU assembly (AT&T syntax), for i686 with the leading
// underscore of 32-bit Windows C names. This is tool code, not product code:
// it exists only to measure what a driver's entry point does to the machine.
//
// Nothing the callee leaves in a register is trusted: right after the call
// every register goes to a static slot before any of them is used, and the
// guard's own frame comes back from guard_frame, so a callee that changes
// ebp, ebx or esp cannot make the guard lose its way. The expected stack
// pointer is kept in guard_expected (and in ebx, which the callee sees);
// at the call the stack pointer lies ZelGuardStackOffset bytes below a
// multiple of 16 (0: aligned, as zeltest's compiler keeps it; the others
// as a caller that keeps only the 4 bytes Windows guarantees leaves it). The x87 environment of before the call is loaded back after it
// (control word, status, an empty register stack); fnstenv masks the x87
// exceptions, so each fnstenv is followed by an fldenv. MXCSR is taken and
// put back only when ZelGuardHasSse says the processor has it. Around the
// call the guard registers an exception frame of its own at fs:0, on its
// stack (the system takes frames only there), with ZelGuardFrameHandler as
// its handler; right after the call the chain is put back as it was, also
// for a call that a handler ended inside the driver (ZelGuardStopPoint).
// The statics make the guard single-threaded, as the driver's calls are.
#include "call_guard_x86.h"

#if !defined(__i386__)
#error "ZelGuardedCall is written for 32-bit x86"
#endif

extern "C" {
int ZelGuardHasSse;
uint32_t ZelGuardStackOffset;
void *ZelGuardRegistration;
}

asm(R"(
  .bss
  .balign 16
guard_env_before: .space 28
guard_env_after: .space 28
guard_frame: .space 4        # the guard's ebp
guard_expected: .space 4     # where a __stdcall callee leaves esp
guard_seh: .space 4          # fs:0 before the call
guard_stopped: .space 4
guard_esp: .space 4          # the callee's registers as it returned
guard_ebx: .space 4
guard_esi: .space 4
guard_edi: .space 4
guard_ebp: .space 4

  .text
  .globl _ZelGuardedCall
  .def _ZelGuardedCall; .scl 2; .type 32; .endef
_ZelGuardedCall:
  pushl %ebp
  movl %esp, %ebp
  pushl %ebx
  pushl %esi
  pushl %edi
  movl %ebp, guard_frame
  movl $0, guard_stopped
  movl %fs:0, %eax
  movl %eax, guard_seh
  pushl $_ZelGuardFrameHandler
  pushl %eax                 # the frame registered before
  movl %esp, %fs:0           # ours, for the call
  movl %esp, _ZelGuardRegistration
  movl 24(%ebp), %edi        # state
  fnstenv guard_env_before
  fldenv guard_env_before
  movzwl guard_env_before, %eax
  movl %eax, 20(%edi)        # Before.ControlWord
  movzwl guard_env_before+8, %eax
  movl %eax, 24(%edi)        # Before.TagWord
  movl $0, 28(%edi)
  cmpl $0, _ZelGuardHasSse
  je 1f
  stmxcsr 28(%edi)           # Before.Mxcsr
1:
  movl 16(%ebp), %ecx        # count
  leal 0(,%ecx,4), %eax      # bytes of arguments
  movl %esp, %ebx
  subl %eax, %ebx
  andl $-16, %ebx            # a multiple of 16 below the arguments
  subl _ZelGuardStackOffset, %ebx  # the stack pointer at the call
  addl %eax, %ebx            # where a __stdcall callee leaves it
  movl %ebx, guard_expected
  movl %ebx, %esp
  movl 12(%ebp), %esi        # arguments
  leal (%esi,%ecx,4), %edx   # past the last one; push from the last down
2:
  testl %ecx, %ecx
  jz 3f
  subl $4, %edx
  pushl (%edx)
  decl %ecx
  jmp 2b
3:
  movl %ebx, 0(%edi)         # the registers the callee is entered with
  movl %esi, 4(%edi)
  movl %edi, 8(%edi)
  movl %ebp, 12(%edi)
  pushfl
  popl 16(%edi)              # Before.Flags
  call *8(%ebp)
guard_returned:
  movl %esp, guard_esp
  movl %ebx, guard_ebx
  movl %esi, guard_esi
  movl %edi, guard_edi
  movl %ebp, guard_ebp
  movl guard_seh, %ebx
  movl %ebx, %fs:0           # the frames as before the call
  movl $0, _ZelGuardRegistration
  movl guard_frame, %ebp
  leal -12(%ebp), %esp       # the guard's stack; no instruction so far set flags
  pushfl
  cld
  movl 20(%ebp), %ecx
  movl %eax, (%ecx)          # result
  movl 24(%ebp), %edi        # state
  popl 48(%edi)              # After.Flags
  movl guard_ebx, %eax
  movl %eax, 32(%edi)
  movl guard_esi, %eax
  movl %eax, 36(%edi)
  movl guard_edi, %eax
  movl %eax, 40(%edi)
  movl guard_ebp, %eax
  movl %eax, 44(%edi)
  fnstenv guard_env_after
  fldenv guard_env_before    # control word and an x87 stack as before
  movzwl guard_env_after, %eax
  movl %eax, 52(%edi)        # After.ControlWord
  movzwl guard_env_after+8, %eax
  movl %eax, 56(%edi)        # After.TagWord
  movl $0, 60(%edi)
  cmpl $0, _ZelGuardHasSse
  je 4f
  stmxcsr 60(%edi)           # After.Mxcsr
  ldmxcsr 28(%edi)           # and MXCSR as before
4:
  movl guard_stopped, %eax
  movl %eax, 64(%edi)
  movl guard_esp, %eax
  subl guard_expected, %eax  # after minus expected
  popl %edi
  popl %esi
  popl %ebx
  popl %ebp
  ret

  .globl _ZelGuardStopPoint
  .def _ZelGuardStopPoint; .scl 2; .type 32; .endef
_ZelGuardStopPoint:
  movl $1, guard_stopped
  jmp guard_returned
)");
