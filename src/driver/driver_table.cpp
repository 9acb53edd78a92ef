/*
 * Holds the shared driver state, zero at start, and names generated from ZEL_ENTRY_POINTS.
 */
#include "driver_table.h"

DriverEntryTable DriverTable;
unsigned char DriverBound;

const char *const DriverEntryNames[ZelEntryPointCount] = {
#define ZEL_NAME_TEXT(name, result, parameters) #name,
    ZEL_ENTRY_POINTS(ZEL_NAME_TEXT)
#undef ZEL_NAME_TEXT
};
