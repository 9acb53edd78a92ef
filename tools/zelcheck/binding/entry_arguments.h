// What each entry point's arguments are, as the program hands them over
// (the lists of driver/driver_arguments.h), and the sizes of what they
// point to: one table for everything that looks inside a call, the trace,
// the contract checks and the recorder.
#ifndef ZELCHECK_ENTRY_ARGUMENTS_H
#define ZELCHECK_ENTRY_ARGUMENTS_H

#include "driver/driver_arguments.h"
#include "driver/driver_table.h"

// The driver's argument lists (driver/driver_arguments.h) under the names
// zelcheck's code reads them by.
typedef DriverArgument EntryArgument;
typedef DriverArgumentList EntryArgumentList;

// One list per entry point, in the order of DriverEntryNames.
inline constexpr const DriverArgumentList (&EntryArguments)[ZelEntryPointCount] =
    DriverEntryArguments;

// Returns the bytes an argument of kind points to (0 for a value).
int ArgumentPointeeBytes(ArgumentKind kind);

// Returns the bytes of one element of what an argument of kind points to:
// 1 for a text, 4 for a reading, 2 for a 16-bit value, flag or code; 0 for
// a value.
int ArgumentElementBytes(ArgumentKind kind);

// Returns the place of the argument name in entry's list; -1 when entry
// has none of that name.
int ArgumentPosition(int entry, DriverArgumentName name);

#endif
