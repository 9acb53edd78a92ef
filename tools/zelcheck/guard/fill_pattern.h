// The pattern guarded memory holds, before a call, wherever the driver may
// write and the program set nothing: the free part of its buffers and the
// guard bytes around every argument. Its bytes are none that a driver
// commonly writes (PatternByte), so a zero, a text or a fill written there
// shows whole, and it changes from call to call, so that no other value a
// driver writes can match it for long.
#ifndef ZELCHECK_FILL_PATTERN_H
#define ZELCHECK_FILL_PATTERN_H

#include <stdint.h>

// Returns the seed of the next call's pattern and advances state.
uint32_t NextPatternSeed(uint32_t &state);

// Returns true for the bytes a pattern is made of: 0x80 to 0xFE, but for
// the fills that debugging runtimes leave in memory (0xCC, 0xCD, 0xDD,
// 0xFD, 0xFE): no zero, no ASCII character, no 0xFF.
bool IsPatternByte(uint8_t byte);

// Fills count bytes with the pattern of seed: pattern bytes only, and no
// two neighbours equal, so that one value written over a run of them never
// matches two of them in a row.
void FillPattern(uint8_t *bytes, int count, uint32_t seed);

// Returns how many bytes from the start the driver wrote, as far as it
// shows: up to the end of the last element (of elementBytes bytes) in
// which now differs from placed; 0 when none differs. A byte in between
// that the driver left or that it wrote to what it held counts as written
// with the rest, since a driver writes a text or a table from its start.
// Requires count to be a whole number of elements.
int WrittenExtent(const uint8_t *placed, const uint8_t *now, int count, int elementBytes);

#endif
