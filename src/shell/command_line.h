// The program's argument list, split from the raw command line by our own
// rules, and the addr option that sets the card search start address.
#ifndef ZEL_COMMAND_LINE_H
#define ZEL_COMMAND_LINE_H

#include <stdint.h>

#include "code_page.h"

// The longest line GetCommandLineA can return, in bytes without its zero:
// the system keeps the command line as at most 32,767 UTF-16 units, and in
// a code page with two-byte characters each unit can take two bytes.
enum { CommandLineLimit = 2 * 32767 };

// Every argument but argument 0 takes at least one byte of the line and is
// set apart from the one before by a blank, or follows a quoted argument 0,
// which takes two bytes; so a line of L bytes holds at most L / 2 + 1.
enum { ArgumentCountLimit = CommandLineLimit / 2 + 1 };

// Splitting never lengthens the text: each argument is at most its bytes of
// the line, plus one terminating zero per argument.
enum { ArgumentTextSize = CommandLineLimit + ArgumentCountLimit };

extern int ArgumentCount;                           // arguments, argument 0 included
extern char *ArgumentList[ArgumentCountLimit + 1];  // the arguments, then a null
extern char ArgumentText[ArgumentTextSize];         // their zero-terminated texts

// Splits line into the text and list buffers given with their sizes (list
// has listSize entries, one of them for the closing null); returns the
// count. Reads at most CommandLineLimit bytes of line; an input that does
// not fit is cut, nothing is written past either buffer. Requires
// textSize >= 1 and listSize >= 2.
int SplitArguments(const char *line, LeadByteTest isLeadByte, char *text,
                   int textSize, char **list, int listSize);

// Splits line (programPath instead when line is empty) into ArgumentCount,
// ArgumentList and ArgumentText.
void SplitCommandLine(const char *line, const char *programPath,
                      LeadByteTest isLeadByte);

// Scans arguments 1 to count-1: each "addr" (A-Z in any case) sets
// StartAddress from the argument after it; the last one wins.
void ReadAddressOption(int count, char *const *list);

// Returns the address text reads as: its first four characters as
// hexadecimal digits weighted 4096, 256, 16, 1; a missing or non-hex
// position counts 0. Touches no global.
uint16_t HexAddressOf(const char *text);

// Sets StartAddress to HexAddressOf(text).
void ParseHexAddress(const char *text);

// Returns 0 to 15 for '0'-'9', 'A'-'F' and 'a'-'f'; 0 for anything else.
int HexDigitValue(char character);

#endif
