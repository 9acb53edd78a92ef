// Each entry point's index in DriverEntryNames, EntryArguments and the
// guard's tables, by name: Zel_InitIndex, Zel_TxIndex, ...
#ifndef ZELCHECK_ENTRY_INDEX_H
#define ZELCHECK_ENTRY_INDEX_H

#include "driver/driver_table.h"

enum EntryIndex {
#define ZEL_ENTRY_INDEX(name, result, parameters) name##Index,
  ZEL_ENTRY_POINTS(ZEL_ENTRY_INDEX)
#undef ZEL_ENTRY_INDEX
};

#endif
