// The one piece of assembly in zelcheck: a call whose stack pointer is
// checked. 32-bit x86 only.
#ifndef ZELCHECK_CALL_GUARD_X86_H
#define ZELCHECK_CALL_GUARD_X86_H

#include <stdint.h>

// Pushes count 32-bit arguments (arguments[0] nearest the return address,
// as C pushes them), calls target and stores its eax in *result. Returns
// the stack pointer after the call minus the one a __stdcall callee leaves:
// 0 when the callee removed exactly the count * 4 bytes, -count * 4 for a
// __cdecl callee. The stack pointer is put back whatever the callee did.
extern "C" int ZelGuardedCall(const void *target, const uint32_t *arguments,
                              int count, uint32_t *result);

#endif
