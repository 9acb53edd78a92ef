// Texts shared by the sim and the tools that speak its languages: the
// fields of a journal line, values written in a scenario file's forms, and
// the line end of the text files they write.
// Portable and without iostreams, so zelcheck can use them too.
#ifndef ZEL_SIM_TEXT_H
#define ZEL_SIM_TEXT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "driver/driver_arguments.h"

// Journal fields, each with its leading blank: " Name=-1", " Name=C800",
// " Name=1,0,1", " Name[3]="AB\x00"" (exactly count bytes), and
// " Name="text"" for a zero-terminated text of at most 80 bytes (followed
// by ... when no zero ends it within 80).
std::string NumberField(const char *name, long value);
std::string HexField(const char *name, unsigned value);
std::string TableField(const char *name, const int16_t *entries, size_t count);
std::string ReadingsField(const char *name, const float *values, size_t count);
std::string BytesField(const char *name, const void *bytes, size_t count);
std::string TextField(const char *name, const char *text);

// The same for a driver argument, by its name in driver/driver_arguments.h.
std::string NumberField(DriverArgumentName name, long value);
std::string TableField(DriverArgumentName name, const int16_t *entries, size_t count);
std::string ReadingsField(DriverArgumentName name, const float *values, size_t count);
std::string BytesField(DriverArgumentName name, const void *bytes, size_t count);

// One argument of a call as received: what it points to (null for a null
// pointer), or, for an argument passed by value, the value.
struct ReceivedArgument {
  const void *Pointee;
  int32_t Value;
};

// A call as the journal shows it before its arrow: the entry point's name
// (an index of DriverEntryNames), then each of its arguments as received
// but for the buffers the driver only writes, in the field of its kind
// ("Zel_Connect CardAddress=C800 CardHandle=-1"); a null pointer as
// " Name=null". arguments holds one per argument of the entry point.
std::string ReceivedText(int entry, const ReceivedArgument *arguments);

// Scenario values that read back exactly. BytesValue: plain text when the
// bytes are printable ASCII ending in their only zero, with no blank at
// either end and no "hex:" start; otherwise "hex:" and digit pairs.
std::string BytesValue(const std::vector<uint8_t> &bytes);
std::string HexAddressValue(uint16_t address);     // "C800"
std::string ReadingBitsValue(uint32_t bits);       // "0x3FC00000"
// Readings as the journal shows them: %.9g, or 0x and the bit pattern for
// NaN and infinity.
std::string ReadingsValue(const float *values, size_t count);
std::string Int16ListValue(const int16_t *entries, size_t count);  // "1,0,1"

// The line end of the text files the sim and zelcheck write (the journal,
// a recording, an expectation file): that of the system they run on, CRLF
// on Windows, whose Notepad shows a text of LF line ends as one line. Both
// are read either way.
#if defined(_WIN32)
#define ZEL_LINE_END "\r\n"
#else
#define ZEL_LINE_END "\n"
#endif

// Returns text with each "\n" written as ZEL_LINE_END.
std::string WithSystemLineEnds(const std::string &text);

#endif
