// Fuzz target: FormatReading against the exact reference, for readings of
// any bit pattern. Input: readings of 4 bytes each (little endian); a short
// tail is filled with zeros.
//
// Checked for each reading: the text equals the reference's byte for byte;
// it has 2 to 14 characters and its zero; nothing past that zero is
// written in a marked 32-byte buffer (tests/fixtures/reading_check); and a
// buffer of exactly 15 bytes takes the text (AddressSanitizer sees more).
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>

#include "reading_check.h"
#include "reading_reference.h"
#include "test/reading_format.h"

namespace {

void Fail(const char *what, uint32_t bits, const std::string &expected,
          const std::string &got) {
  fprintf(stderr, "reading fuzz: %s\nreading %08X: expected [%s] got [%s]\n", what,
          bits, expected.c_str(), got.c_str());
  abort();
}

void CheckReading(uint32_t bits) {
  std::string expected = ReferenceReadingText(bits);
  MarkedText marked = FormatIntoMarkedBuffer(bits);
  if (!marked.Fault.empty()) Fail(marked.Fault.c_str(), bits, expected, marked.Text);
  if (expected != marked.Text) Fail("text differs", bits, expected, marked.Text);

  std::unique_ptr<char[]> exact(new char[ReadingTextSize]);
  FormatReading(bits, exact.get());
  if (strncmp(exact.get(), marked.Text.c_str(), ReadingTextSize) != 0)
    Fail("a second call gave another text", bits, expected,
         std::string(exact.get(), strnlen(exact.get(), ReadingTextSize)));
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
