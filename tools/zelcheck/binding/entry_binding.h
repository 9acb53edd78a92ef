// Looking up all twelve entry points, not stopping at a missing one, and
// naming what the library exports instead of a missing one.
#ifndef ZELCHECK_ENTRY_BINDING_H
#define ZELCHECK_ENTRY_BINDING_H

#include <windows.h>

#include "check_report.h"
#include "driver/driver_table.h"

// Fills binding.Entries in binding order and stores each entry point found
// in table (table.Library = library); a missing one stays null.
void LookUpEntryPoints(HMODULE library, BindingReport &binding, DriverEntryTable &table);

#endif
