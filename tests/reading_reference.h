// The reading text worked out the slow, literal way: the exact decimal
// expansion of the widened value, then the steps of the rule one by one on
// digit strings (17 digits with a carry, 7 digits from the 8th, layout,
// trimming). Shares nothing with FormatReading; the tests and
// tools/verify_readings compare the two. No heap is used, so that many
// threads can run it at once without meeting in the allocator.
#ifndef ZEL_READING_REFERENCE_H
#define ZEL_READING_REFERENCE_H

#include <cstdint>
#include <string>

// The decimal form of a reading after the 17-digit rounding.
struct ReferenceDecimal {
  bool Negative;      // below zero, or a NaN or infinity with its sign bit
  int PointPosition;  // P: 10^(P-1) <= |v| < 10^P; 0 for zero, 1 otherwise
  char Digits[18];    // up to 17 digits, no '0' at the end; or the marker
};

// Returns the bit pattern of the double that the float with pattern bits
// widens to; signalling NaNs come out quiet.
uint64_t ReferenceWidenedBits(uint32_t bits);

// Returns the decimal form of the reading with pattern bits, to 17 digits.
ReferenceDecimal ReferenceDecimalForm(uint32_t bits);

// The seven working digits after the rounding on the eighth digit.
struct ReferenceWorking {
  char Digits[9];            // 7 digits, or "10000000" after a carry out
  int PointPosition;         // P, as the decimal form gave it
  int RoundedPointPosition;  // P': P, or P + 1 after a carry out
};

// Returns the working digits of the reading with pattern bits.
ReferenceWorking ReferenceWorkingDigits(uint32_t bits);

// Returns the text of the reading with pattern bits.
std::string ReferenceReadingText(uint32_t bits);

#endif
