// The value forms of scenario files (docs/sim.md, "Value forms"): each
// parser returns true and sets its result, or false with why set to the
// refusal's text. Shared by the key rules; portable.
#ifndef ZEL_SIM_SCENARIO_VALUES_H
#define ZEL_SIM_SCENARIO_VALUES_H

#include <cstdint>
#include <string>
#include <vector>

#include "scenario.h"

// Returns text without blanks, tabs and carriage returns at either end.
std::string Trim(const std::string &text);

// Returns text in double quotes.
std::string Quoted(const std::string &text);

bool StartsWith(const std::string &text, const char *prefix);

// Returns the items of a list separated by commas and/or blanks; empty
// items dropped.
std::vector<std::string> ListItems(const std::string &text);

// Returns the value of a hex digit, -1 for any other character.
int HexDigit(char c);

// An optional sign and decimal digits within [min, max].
bool ParseDecimal(const std::string &text, long min, long max, long &value);

// A whole number from -32768 to 32767.
bool ParseInt16(const std::string &text, int16_t &value, std::string &why);

// 1 to 4 hex digits, with or without 0x.
bool ParseHexAddress(const std::string &text, uint16_t &value, std::string &why);

// "hex:41 42 00" gives exactly those bytes; plain text gives its bytes and
// a terminating zero when it is shorter than 80. At most 80 bytes.
bool ParseBytes(const std::string &text, std::vector<uint8_t> &bytes, std::string &why);

// "0x" and exactly 8 hex digits is a bit pattern; anything else must be a
// finite decimal number.
bool ParseReading(const std::string &text, uint32_t &bits, std::string &why);

// A list of unit addresses 1..50, at least one.
bool ParseUnitList(const std::string &text, std::vector<int> &units, std::string &why);

// untouched, none, a unit list, clear: and a list, or table: and 1..50 int16.
bool ParseOnlineAction(const std::string &text, SimOnlineAction &action, std::string &why);

// A pause from 0 to SimMaxDelayMs milliseconds.
bool ParsePause(const std::string &text, int32_t &pause, std::string &why);

// A list of "ENTRY.ARGUMENT:OFFSET", ARGUMENT a pointer argument of ENTRY
// by its journal name, offset -4096..8191 (fault_write, fault_read).
bool ParseFaultPlaces(const std::string &text, std::vector<SimFaultWrite> &places,
                      std::string &why);

// A list of "ENTRY:WHAT", WHAT one of SimStateBreakOf's names (fault_state).
bool ParseStateFaults(const std::string &text, std::vector<SimStateFault> &faults,
                      std::string &why);

// A crash's kind: one of read, write, divide, illegal, stack_overflow,
// breakpoint, throw, cxx, or 0x and 1 to 8 hex digits (an exception code
// for RaiseException). Sets crash's Kind (and Code); false for none.
bool ParseCrashKind(const std::string &text, SimCrash &crash);

// The kinds ParseCrashKind takes, as its refusals name them.
extern const char CrashKindsText[];

// Returns the index of the entry point named name in DriverEntryNames, -1
// for none.
int EntryPointOf(const std::string &name);

#endif
