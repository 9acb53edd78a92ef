// What the program hands each entry point of driver_table.h: every
// argument's name, what it points to, whether the driver reads it, writes
// it or both, and the argument that bounds what it may write; and the few
// values of the test run that the driver's answers are read against (the
// streams asked for, the signal code that marks a reading not valid, the
// channels shown). The simulated driver journals its calls and places its
// faults by these names, and zelcheck reads its call records by them.
#ifndef ZEL_DRIVER_ARGUMENTS_H
#define ZEL_DRIVER_ARGUMENTS_H

#include "driver/driver_table.h"

// The streams the test run asks for: the text of stream 3 (Zel_String),
// then the readings of stream 0 (Zel_Numeric).
enum {
  ZelStringStream = 3,
  ZelNumericStream = 0,
  ZelStreamTextShown = 12,  // characters of the stream text shown; Zel_String is handed 13
  ZelInvalidSignal = 128    // a signal code from here up marks its reading not valid
};

// The channels the report shows, as indexes into the readings: Chan1 and
// Chan20.
enum { ZelShownChannelCount = 2 };
inline constexpr int ZelShownChannels[ZelShownChannelCount] = {0, ZelChannelCount - 1};

// Every argument name used below, once. A name that is not here does not
// compile: ZelArgUnitStatus, ZelArgCardHandle, ...
#define ZEL_ARGUMENT_NAMES(X)                                                 \
  X(OnlineTable) X(InitStatus) X(CardHandle) X(UnitAddress) X(Command)        \
  X(UnitStatus) X(Length) X(Stream) X(Text) X(Count) X(Values) X(Signals)     \
  X(Value) X(CardAddress) X(Version) X(Delay)

enum DriverArgumentName {
#define ZEL_DECLARE_ARGUMENT_NAME(name) ZelArg##name,
  ZEL_ARGUMENT_NAMES(ZEL_DECLARE_ARGUMENT_NAME)
#undef ZEL_DECLARE_ARGUMENT_NAME
  ZelArgumentNameCount
};

// What an argument points to.
enum ArgumentKind {
  KindValue32,      // passed by value (the delay of Zel_DLLDelay)
  KindInt16,        // one signed 16-bit value
  KindCardAddress,  // one unsigned 16-bit card address
  KindOnlineTable,  // ZelUnitCount signed 16-bit flags
  KindText,         // a ZelTextBufferBytes byte buffer
  KindReadings,     // ZelChannelCount single-precision readings
  KindSignals       // ZelChannelCount signed 16-bit signal codes
};

enum ArgumentAccess {
  AccessIn,     // the driver reads it and must leave it as it is
  AccessOut,    // the driver writes it; what it held before is not read
  AccessInOut   // the driver reads it and may write it back
};

enum { NoLimit = -1 };  // a buffer the driver may write whole

// Each entry point's arguments in order: X(entry, name, kind, access,
// limit), limit the argument that gives how many bytes (a text) or
// entries (a table) the driver may write, or NoLimit. The handle is only
// read by the per-card calls; Zel_Connect writes it. The lengths handed
// to Zel_String (13) and Zel_Numeric (20) are not read back, and the
// driver has no reason to change them.
#define ZEL_ARGUMENTS_Zel_Init(X)                                             \
  X(Zel_Init, OnlineTable, KindOnlineTable, AccessInOut, NoLimit)             \
  X(Zel_Init, InitStatus, KindInt16, AccessOut, NoLimit)                      \
  X(Zel_Init, CardHandle, KindInt16, AccessIn, NoLimit)
#define ZEL_ARGUMENTS_Zel_Tx(X)                                               \
  X(Zel_Tx, UnitAddress, KindInt16, AccessIn, NoLimit)                        \
  X(Zel_Tx, Command, KindText, AccessInOut, NoLimit)                          \
  X(Zel_Tx, UnitStatus, KindInt16, AccessOut, NoLimit)                        \
  X(Zel_Tx, Length, KindInt16, AccessInOut, NoLimit)                          \
  X(Zel_Tx, CardHandle, KindInt16, AccessIn, NoLimit)
#define ZEL_ARGUMENTS_Zel_Test(X)                                             \
  X(Zel_Test, UnitAddress, KindInt16, AccessIn, NoLimit)                      \
  X(Zel_Test, Stream, KindInt16, AccessIn, NoLimit)                           \
  X(Zel_Test, UnitStatus, KindInt16, AccessOut, NoLimit)                      \
  X(Zel_Test, CardHandle, KindInt16, AccessIn, NoLimit)
#define ZEL_ARGUMENTS_Zel_String(X)                                           \
  X(Zel_String, UnitAddress, KindInt16, AccessIn, NoLimit)                    \
  X(Zel_String, Stream, KindInt16, AccessIn, NoLimit)                         \
  X(Zel_String, Text, KindText, AccessOut, Zel_String_Length)                 \
  X(Zel_String, Length, KindInt16, AccessIn, NoLimit)                         \
  X(Zel_String, UnitStatus, KindInt16, AccessOut, NoLimit)                    \
  X(Zel_String, CardHandle, KindInt16, AccessIn, NoLimit)
#define ZEL_ARGUMENTS_Zel_Numeric(X)                                          \
  X(Zel_Numeric, UnitAddress, KindInt16, AccessIn, NoLimit)                   \
  X(Zel_Numeric, Stream, KindInt16, AccessIn, NoLimit)                        \
  X(Zel_Numeric, Count, KindInt16, AccessIn, NoLimit)                         \
  X(Zel_Numeric, UnitStatus, KindInt16, AccessOut, NoLimit)                   \
  X(Zel_Numeric, Values, KindReadings, AccessOut, Zel_Numeric_Count)          \
  X(Zel_Numeric, Signals, KindSignals, AccessOut, Zel_Numeric_Count)          \
  X(Zel_Numeric, CardHandle, KindInt16, AccessIn, NoLimit)
#define ZEL_ARGUMENTS_Zel_ValToByte(X)                                        \
  X(Zel_ValToByte, Value, KindInt16, AccessInOut, NoLimit)
#define ZEL_ARGUMENTS_Zel_Connect(X)                                          \
  X(Zel_Connect, CardAddress, KindCardAddress, AccessIn, NoLimit)             \
  X(Zel_Connect, CardHandle, KindInt16, AccessOut, NoLimit)
#define ZEL_ARGUMENTS_Zel_Disconnect(X)                                       \
  X(Zel_Disconnect, CardHandle, KindInt16, AccessIn, NoLimit)
#define ZEL_ARGUMENTS_Zel_CardInUse(X)
#define ZEL_ARGUMENTS_Zel_DLLVersion(X)                                       \
  X(Zel_DLLVersion, Version, KindText, AccessOut, NoLimit)
#define ZEL_ARGUMENTS_Zel_DLLDelay(X)                                         \
  X(Zel_DLLDelay, Delay, KindValue32, AccessIn, NoLimit)
#define ZEL_ARGUMENTS_Zel_PowerOff(X)                                         \
  X(Zel_PowerOff, CardHandle, KindInt16, AccessIn, NoLimit)

// Each argument's place in its entry point's list, by entry and name:
// Zel_Tx_UnitStatus is 2; Zel_TxArgumentCount is 5.
#define ZEL_DECLARE_ARGUMENT_PLACE(entry, name, kind, access, limit) entry##_##name,
#define ZEL_DECLARE_ARGUMENT_PLACES(name, result, parameters)                 \
  enum name##Argument {                                                       \
    ZEL_ARGUMENTS_##name(ZEL_DECLARE_ARGUMENT_PLACE) name##ArgumentCount      \
  };
ZEL_ENTRY_POINTS(ZEL_DECLARE_ARGUMENT_PLACES)
#undef ZEL_DECLARE_ARGUMENT_PLACES
#undef ZEL_DECLARE_ARGUMENT_PLACE

struct DriverArgument {
  const char *Name;         // "CardHandle": as the journal and the reports write it
  DriverArgumentName Id;    // ZelArgCardHandle
  ArgumentKind Kind;
  ArgumentAccess Access;
  int LimitArgument;        // the place of the argument that bounds it, or NoLimit
};

enum { MaxEntryArguments = 7 };  // Zel_Numeric has the most

struct DriverArgumentList {
  int Count;
  DriverArgument Arguments[MaxEntryArguments];
};

// One list per entry point, in the order of DriverEntryNames.
#define ZEL_ARGUMENT_ROW(entry, name, kind, access, limit)                    \
  {#name, ZelArg##name, kind, access, limit},
#define ZEL_ARGUMENT_LIST(name, result, parameters)                           \
  {name##ArgumentCount, {ZEL_ARGUMENTS_##name(ZEL_ARGUMENT_ROW)}},
inline constexpr DriverArgumentList DriverEntryArguments[ZelEntryPointCount] = {
    ZEL_ENTRY_POINTS(ZEL_ARGUMENT_LIST)};
#undef ZEL_ARGUMENT_LIST
#undef ZEL_ARGUMENT_ROW

// Every argument name as text, indexed by DriverArgumentName.
inline constexpr const char *DriverArgumentNames[ZelArgumentNameCount] = {
#define ZEL_ARGUMENT_NAME_TEXT(name) #name,
    ZEL_ARGUMENT_NAMES(ZEL_ARGUMENT_NAME_TEXT)
#undef ZEL_ARGUMENT_NAME_TEXT
};

#endif
