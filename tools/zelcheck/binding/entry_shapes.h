// What the stack check needs to know of each entry point: the bytes its
// arguments take on the stack, which a __stdcall callee removes.
#ifndef ZELCHECK_ENTRY_SHAPES_H
#define ZELCHECK_ENTRY_SHAPES_H

#include "driver/driver_table.h"

// Bytes of arguments of each entry point on the 32-bit target, in the order
// of DriverEntryNames; every argument takes whole 4-byte stack slots.
extern const int EntryArgumentBytes[ZelEntryPointCount];

// Returns the bytes a right stdcall decoration of entry carries (its
// EntryArgumentBytes), or -1 for Zel_ValToByte: the program binds it but
// never calls it, so its arguments are the driver's own choice.
int DecorationArgumentBytes(int entry);

#endif
