// The small text forms that the sim and zelcheck both write: numbers in
// hex, readings in decimal, times in UTC, and the edit distance by which
// both name what a mistyped name was meant to be. Portable and without
// iostreams, so zelcheck can use them too.
#ifndef ZEL_SIM_TEXT_FORMATS_H
#define ZEL_SIM_TEXT_FORMATS_H

#include <cstdint>
#include <ctime>
#include <string>

// Hex digits in upper case: "C800" (the low 16 bits, four digits),
// "0x3FC00000" (eight digits), "5A" (one byte), "\x5A" (a byte escaped in a
// quoted text), "+0x1A2" (an offset, as few digits as it takes).
std::string Hex4(unsigned value);
std::string Hex8(uint32_t value);
std::string HexByte(uint8_t value);
std::string HexEscape(uint8_t value);
std::string HexOffset(uint32_t value);

// A whole number in decimal: "4096".
std::string Decimal(unsigned long long value);

// A reading in decimal with the digits that give the float back exactly
// (%.9g): "1.5", "-0.333333343". Only for a finite reading: loading a
// signalling NaN may raise an x87 exception where the caller unmasked it.
std::string ReadingDecimal(float value);

// A moment in UTC: "2026-12-18T14:02:29" and "2026-12-18 14:02:29 UTC";
// "" when the system cannot tell it.
std::string UtcIsoTime(time_t moment);
std::string UtcReadableTime(time_t moment);

// Returns the edits that turn a into b (insert, delete, replace, a swap of
// two neighbours counting one), comparing A-Z in either case when
// ignoreCase; limit + 1 when it is more than limit. Only a band of width
// 2 * limit + 1 around the diagonal is worked out, so a long text costs in
// proportion to its length.
int EditDistance(const std::string &a, const std::string &b, bool ignoreCase, int limit);

#endif
