// The ZEL driver library as the program sees it: its twelve entry points,
// the table they are bound into, and the flag that says all were bound.
#ifndef ZEL_DRIVER_TABLE_H
#define ZEL_DRIVER_TABLE_H

#include <stdint.h>

// The driver uses the standard Windows calling convention; the host build
// (tests only) has no such convention and calls plain functions.
#if defined(_WIN32)
#define ZELAPI __stdcall
#else
#define ZELAPI
#endif

// Every entry point, in the order binding looks them up:
// X(name, result type, parameter list). Every integer passed by address is
// 16 bits wide; only the delay of Zel_DLLDelay goes by value (32 bits).
// Only Zel_CardInUse's result is read by the program.
#define ZEL_ENTRY_POINTS(X)                                                   \
  X(Zel_Init, int16_t,                                                        \
    (int16_t *onlineTable, int16_t *initStatus, int16_t *cardHandle))         \
  X(Zel_Tx, int16_t,                                                          \
    (int16_t *unitAddress, char *command, int16_t *unitStatus,                \
     int16_t *length, int16_t *cardHandle))                                   \
  X(Zel_Test, int16_t,                                                        \
    (int16_t *unitAddress, int16_t *stream, int16_t *unitStatus,              \
     int16_t *cardHandle))                                                    \
  X(Zel_String, int16_t,                                                      \
    (int16_t *unitAddress, int16_t *stream, char *text, int16_t *length,      \
     int16_t *unitStatus, int16_t *cardHandle))                               \
  X(Zel_Numeric, int16_t,                                                     \
    (int16_t *unitAddress, int16_t *stream, int16_t *count,                   \
     int16_t *unitStatus, float *values, int16_t *signals,                    \
     int16_t *cardHandle))                                                    \
  X(Zel_ValToByte, int16_t, (int16_t *value))                                 \
  X(Zel_Connect, int16_t, (uint16_t *cardAddress, int16_t *cardHandle))       \
  X(Zel_Disconnect, int16_t, (int16_t *cardHandle))                           \
  X(Zel_CardInUse, int16_t, (void))                                           \
  X(Zel_DLLVersion, int16_t, (char *version))                                 \
  X(Zel_DLLDelay, int16_t, (int32_t delay))                                   \
  X(Zel_PowerOff, int16_t, (int16_t *cardHandle))

// One function type per entry point: Zel_InitProc, Zel_TxProc, ...
#define ZEL_DECLARE_PROC_TYPE(name, result, parameters)                       \
  typedef result(ZELAPI name##Proc) parameters;
ZEL_ENTRY_POINTS(ZEL_DECLARE_PROC_TYPE)
#undef ZEL_DECLARE_PROC_TYPE

// Each entry point's parameter list as a plain function type, without the
// calling convention, for the tools that take the lists apart: Zel_InitShape,
// Zel_TxShape, ...
#define ZEL_DECLARE_SHAPE(name, result, parameters) typedef result name##Shape parameters;
ZEL_ENTRY_POINTS(ZEL_DECLARE_SHAPE)
#undef ZEL_DECLARE_SHAPE

// Each entry point's place in the list, by name: Zel_InitIndex,
// Zel_TxIndex, ...; the count of entry points comes last.
enum DriverEntryIndex {
#define ZEL_DECLARE_INDEX(name, result, parameters) name##Index,
  ZEL_ENTRY_POINTS(ZEL_DECLARE_INDEX)
#undef ZEL_DECLARE_INDEX
  ZelEntryPointCount
};

// The sizes the program hands the driver: every text buffer (the command,
// the stream text, the version) is 80 bytes, the online table has one
// entry per unit address 1 to 50, and a numeric read fills 20 channels.
enum {
  ZelTextBufferBytes = 80,  // 79 characters and a terminating zero
  ZelUnitCount = 50,        // entries of the online table
  ZelChannelCount = 20      // readings and signal codes of Zel_Numeric
};

// The driver library's file name, as the program asks for it.
#define ZEL_DRIVER_FILE_NAME "ZELDRVR.DLL"

// The library handle and one address per entry point, null until bound.
struct DriverEntryTable {
  void *Library;  // module handle of the loaded library; null until loaded
#define ZEL_DECLARE_FIELD(name, result, parameters) name##Proc *name;
  ZEL_ENTRY_POINTS(ZEL_DECLARE_FIELD)
#undef ZEL_DECLARE_FIELD
};

extern DriverEntryTable DriverTable;  // the bound driver; all null at start
extern unsigned char DriverBound;     // 1 once all twelve entry points bound

// The entry point names in binding order, for the binding and for tools.
extern const char *const DriverEntryNames[ZelEntryPointCount];

#endif
