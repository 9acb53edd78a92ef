// The text form of one channel reading: 7 significant digits, fixed form
// for 0.1 <= |v| < 10,000,000, exponent form otherwise. Two layers:
// reading_digits.h finds the digits, reading_layout.h lays them out.
#ifndef ZEL_READING_FORMAT_H
#define ZEL_READING_FORMAT_H

#include <stdint.h>

enum { ReadingTextSize = 15 };  // the longest text, 14 characters, and its zero

// Writes the zero-terminated text of the reading whose IEEE single-precision
// bit pattern is readingBits into text, which must hold ReadingTextSize
// bytes; nothing past the terminating zero is written. The reading comes as
// its bits and is never loaded as a float: loading a signalling NaN raises
// the x87 invalid-operation exception, which a driver may leave unmasked.
void FormatReading(uint32_t readingBits, char *text);

#endif
