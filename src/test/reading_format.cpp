// FormatReading: the two layers of the reading text put together.
#include "test/reading_format.h"

#include "test/reading_digits.h"
#include "test/reading_layout.h"

void FormatReading(uint32_t readingBits, char *text) {
  uint32_t magnitudeBits = readingBits & 0x7FFFFFFFu;
  if (magnitudeBits == 0 || magnitudeBits >= 0x7F800000u)
    LaySpecialText(readingBits, text);
  else
    LaySevenDigits(FindSevenDigits(magnitudeBits), (int)(readingBits >> 31),
                   text);
}
