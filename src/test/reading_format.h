// The text form of one channel reading: 7 significant digits, fixed form
// for 0.1 <= |v| < 10,000,000, exponent form otherwise.
#ifndef ZEL_READING_FORMAT_H
#define ZEL_READING_FORMAT_H

enum { ReadingTextSize = 15 };  // the longest text, 14 characters, and its zero

// Writes the zero-terminated text of reading into text, which must hold
// ReadingTextSize bytes; nothing past the terminating zero is written.
void FormatReading(float reading, char *text);

#endif
