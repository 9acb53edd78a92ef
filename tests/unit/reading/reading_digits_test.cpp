// FindSevenDigits, the exact core of the reading text: the decimal exponent
// and the seven rounded digits, against the literal reference's working
// digits (17 digits, then 7 rounded on the 8th).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "reading_check.h"
#include "reading_reference.h"
#include "test/reading_digits.h"

namespace {

// Returns "" when the core gives what the reference's working digits say
// for the positive finite nonzero pattern bits, else what differs.
std::string DigitsDifference(uint32_t bits) {
  SevenDigits got = FindSevenDigits(bits);
  ReferenceWorking working = ReferenceWorkingDigits(bits);
  std::string seven(working.Digits, 7);  // a carry's 8th digit is its '0'
  if (got.Exponent == working.PointPosition - 1 &&
      got.RoundedExponent == working.RoundedPointPosition - 1 &&
      std::to_string(got.Digits) == seven)
    return "";
  return HexBits(bits) + ": expected X " + std::to_string(working.PointPosition - 1) +
         ", X' " + std::to_string(working.RoundedPointPosition - 1) + ", " + seven +
         "; got " + std::to_string(got.Exponent) + ", " +
         std::to_string(got.RoundedExponent) + ", " + std::to_string(got.Digits);
}

struct DigitsCase {
  uint32_t Bits;
  int Exponent;         // X
  int RoundedExponent;  // X'
  uint32_t Digits;
  const char *Reason;
};

TEST(SevenDigits, ExponentsDigitsAndCarries) {
  static const DigitsCase rows[] = {
      {0x3F800000, 0, 0, 1000000, "1"},
      {0x3DCCCCCD, -1, -1, 1000000, "0.1, stored above: X = -1"},
      {0x3DCCCCCC, -2, -2, 9999999, "largest below 0.1: X = -2, no carry"},
      {0x4B18967F, 6, 6, 9999999, "9999999"},
      {0x4B189680, 7, 7, 1000000, "10^7: X = 7 exactly from its pattern"},
      {0x3FFFFFFF, 0, 0, 2000000, "1.99999988: carry within the digits"},
      {0x3C23D70A, -3, -2, 1000000, "0.01, stored below: carry out, X' = X + 1"},
      {0x51BA43B7, 10, 11, 1000000, "1e11, stored below: carry out"},
      {0x7E967699, 37, 38, 1000000, "1e38, stored below: carry out to X' = 38"},
      {0x47F12020, 5, 5, 1234563, "123456.25: exact half rounds up"},
      {0x47F1201F, 5, 5, 1234562, "123456.2421875: just below the half"},
      {0x4A98967D, 6, 6, 4999999, "4999998.5: half"},
      {0x4B189685, 7, 7, 1000001, "10000005: half above 10^7"},
      {0x00000001, -45, -45, 1401298, "smallest subnormal"},
      {0x007FFFFF, -38, -38, 1175494, "largest subnormal"},
      {0x00800000, -38, -38, 1175494, "smallest normal"},
      {0x7F7FFFFF, 38, 38, 3402823, "largest finite"},
  };
  for (const DigitsCase &row : rows) {
    SevenDigits got = FindSevenDigits(row.Bits);
    EXPECT_TRUE(got.Exponent == row.Exponent && got.RoundedExponent == row.RoundedExponent &&
                got.Digits == row.Digits)
        << row.Reason << ": input " << HexBits(row.Bits) << ", expected " << row.Exponent
        << ", " << row.RoundedExponent << ", " << row.Digits << "; got " << got.Exponent
        << ", " << got.RoundedExponent << ", " << got.Digits;
    EXPECT_EQ("", DigitsDifference(row.Bits)) << row.Reason << ": the reference disagrees";
  }
}

void ExpectSameAsReference(const std::vector<uint32_t> &patterns) {
  size_t differences = 0;
  std::string shown;
  for (uint32_t bits : patterns) {
    std::string difference = DigitsDifference(bits);
    if (!difference.empty() && ++differences <= 10) shown += "\n  " + difference;
  }
  EXPECT_EQ(0u, differences) << "of " << patterns.size() << shown;
}

// The ends of every binade, where the scaling row changes, and the first
// patterns of every decimal exponent, where the threshold decides.
TEST(SevenDigits, EveryBinadeAndDecadeBoundary) {
  std::vector<uint32_t> patterns;
  for (uint32_t biased = 0; biased < 255; ++biased)
    for (int64_t bits = int64_t(biased << 23) - 32; bits <= (biased << 23) + 32; ++bits)
      if (bits > 0 && bits < 0x7F800000) patterns.push_back(uint32_t(bits));
  for (int x = MinReadingExponent; x <= MaxReadingExponent; ++x) {
    uint32_t low = 1, high = 0x7F800000;  // the first pattern with X >= x
    while (low < high) {
      uint32_t middle = low + (high - low) / 2;
      if (ReferenceDecimalForm(middle).PointPosition - 1 >= x)
        high = middle;
      else
        low = middle + 1;
    }
    for (int64_t bits = int64_t(low) - 32; bits <= low + 32; ++bits)
      if (bits > 0 && bits < 0x7F800000) patterns.push_back(uint32_t(bits));
  }
  ExpectSameAsReference(patterns);
}

TEST(SevenDigits, StrideThroughAllFinitePatterns) {
  std::vector<uint32_t> patterns;
  for (uint32_t bits = 1; bits < 0x7F800000; bits += 2003) patterns.push_back(bits);
  ExpectSameAsReference(patterns);
}

}  // namespace
