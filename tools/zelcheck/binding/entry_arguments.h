// What each entry point's arguments are, as the program hands them over:
// the name the journal and the reports use, what the argument points to
// and its size, and whether the driver reads it, writes it, or both.
// One table for everything that looks inside a call: the trace, the
// contract checks and the recorder.
#ifndef ZELCHECK_ENTRY_ARGUMENTS_H
#define ZELCHECK_ENTRY_ARGUMENTS_H

#include "driver/driver_table.h"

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

struct EntryArgument {
  const char *Name;       // as in the sim's journal: "CardHandle", "Text"
  ArgumentKind Kind;
  ArgumentAccess Access;
  // For a buffer the driver fills only in part: the index of the argument
  // that gives how many bytes (a text) or entries (a table) it may write;
  // -1 when it may write all of it.
  int LimitArgument = -1;
};

enum { MaxEntryArguments = 7 };  // Zel_Numeric has the most

struct EntryArgumentList {
  int Count;
  EntryArgument Arguments[MaxEntryArguments];
};

// One list per entry point, in the order of DriverEntryNames.
extern const EntryArgumentList EntryArguments[ZelEntryPointCount];

// Returns the bytes an argument of kind points to (0 for a value).
int ArgumentPointeeBytes(ArgumentKind kind);

// Returns the bytes of one element of what an argument of kind points to:
// 1 for a text, 4 for a reading, 2 for a 16-bit value, flag or code; 0 for
// a value.
int ArgumentElementBytes(ArgumentKind kind);

// Returns the place of the argument called name in entry's list; -1 when
// entry has none of that name.
int ArgumentPosition(int entry, const char *name);

#endif
