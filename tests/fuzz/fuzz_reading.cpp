// Fuzz target: FormatReading against the exact reference, for readings of
// any bit pattern. Input: readings of 4 bytes each (little endian); a short
// tail is filled with zeros.
//
// Checked for each reading: the text equals the reference's byte for byte;
// it has 2 to 14 characters and its zero; nothing past that zero is
// written, and nothing at all past byte 15, in a marked 32-byte buffer; and
// a buffer of exactly 15 bytes takes the text (AddressSanitizer sees more).
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>

#include "reading_reference.h"
#include "test/reading_format.h"

namespace {

const unsigned char Marker = 0xA5;

void Fail(const char *what, uint32_t bits, const std::string &expected,
          const char *got) {
  fprintf(stderr, "reading fuzz: %s\nreading %08X: expected [%s] got [%.32s]\n", what,
          bits, expected.c_str(), got);
  abort();
}

void CheckReading(uint32_t bits) {
  float reading;
  memcpy(&reading, &bits, sizeof reading);
  std::string expected = ReferenceReadingText(bits);

  char marked[32];
  memset(marked, Marker, sizeof marked);
  FormatReading(reading, marked);
  const char *zero = (const char *)memchr(marked, 0, ReadingTextSize);
  if (!zero) Fail("no zero within 15 bytes", bits, expected, "(unterminated)");
  size_t length = (size_t)(zero - marked);
  if (length < 2 || length > 14) Fail("length outside 2 to 14", bits, expected, marked);
  for (size_t i = length + 1; i < sizeof marked; ++i)
    if ((unsigned char)marked[i] != Marker)
      Fail("a byte past the zero was written", bits, expected, marked);
  if (expected != std::string(marked, length)) Fail("text differs", bits, expected, marked);

  std::unique_ptr<char[]> exact(new char[ReadingTextSize]);
  FormatReading(reading, exact.get());
  if (strncmp(exact.get(), marked, ReadingTextSize) != 0)
    Fail("a second call gave another text", bits, expected, exact.get());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  for (size_t at = 0; at < size; at += 4) {
    uint32_t bits = 0;
    for (size_t b = 0; b < 4 && at + b < size; ++b) bits |= (uint32_t)data[at + b] << (8 * b);
    CheckReading(bits);
  }
  return 0;
}
