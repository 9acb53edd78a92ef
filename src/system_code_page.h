// The lead-byte test of the system's ANSI code page (target build only),
// handed to the portable text code that takes two-byte characters whole.
#ifndef ZEL_SYSTEM_CODE_PAGE_H
#define ZEL_SYSTEM_CODE_PAGE_H

#include <windows.h>

// Returns nonzero when byte starts a two-byte character of the system code page.
inline int IsSystemLeadByte(unsigned char byte) { return IsDBCSLeadByte(byte) != 0; }

#endif
