// FormatReading: the rule's cases by bit pattern, grouped by what they pin
// down, then a dense sample of patterns against the literal reference.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "reading_check.h"
#include "reading_reference.h"
#include "test/reading_format.h"

namespace {

// Rows of bit patterns go through CheckRows to FormatsAs, which wants the same text from the
// formatter and from the reference. The sample tests instead collect positive patterns in a vector
// and hand it to ExpectSameAsReference, where ReadingDifference compares the two for both signs.
// Since the samples have no written expectation, they are only as good as the reference, so two
// tests pin its widening and its 17-digit form to the hardware and to literal digits.
// FirstPatternWithExponent and ExactHalvesInDecade pick the patterns where a rounding or a choice
// of form is closest.
struct ReadingCase {
  uint32_t Bits;
  const char *Text;
  const char *Reason;  // the value, and what the row pins down
};

::testing::AssertionResult FormatsAs(const ReadingCase &row) {
  // A nonempty Fault fails the row even when the text itself is right.
  MarkedText got = FormatIntoMarkedBuffer(row.Bits);
  // The reference must also match the written text, so a formatter and a reference that agree on a
  // wrong answer still fail the row.
  std::string reference = ReferenceReadingText(row.Bits);
  if (got.Fault.empty() && got.Text == row.Text && reference == row.Text)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << row.Reason << ": input " << HexBits(row.Bits) << ", expected \""
         << row.Text << "\", got \"" << got.Text << "\""
         << (got.Fault.empty() ? "" : ", ") << got.Fault << ", reference \""
         << reference << "\"";
}

// EXPECT rather than ASSERT lets the loop go on, so one run reports each failing row of the table.
void CheckRows(const ReadingCase *rows, size_t count) {
  for (size_t i = 0; i < count; ++i) EXPECT_TRUE(FormatsAs(rows[i]));
}

// A macro, because sizeof gives the row count only where rows is still an array; inside a function
// it would be a pointer.
#define CHECK_ROWS(rows) CheckRows(rows, sizeof rows / sizeof rows[0])

// Seven significant digits are shared between the two sides of the point. 999999.9375 has six
// integer digits, which leaves one for the fraction, hence 999999.9; 1000000 uses up all seven and
// gets no point. Zeros at the end of a fraction are cut, but zeros of the integer part are not.
TEST(ReadingText, FixedFormDigitsAndPoint) {
  static const ReadingCase rows[] = {
      {0x3F800000, "1.", "1: point kept after cut fraction"},
      {0x40A00000, "5.", "5"},
      {0xC0200000, "-2.5", "-2.5: sign"},
      {0xC0000000, "-2.", "-2"},
      {0x3F000000, "0.5", "0.5: leading 0"},
      {0x3E99999A, "0.3", "0.3, stored 0.30000001192..."},
      {0x3F2AAAAB, "0.6666667", "2/3: seven fraction digits below 1"},
      {0x3DFCD6EA, "0.1234568", "0.123456789"},
      {0x40490FDB, "3.141593", "3.14159265"},
      {0x42C80000, "100.", "100: integer zeros stay"},
      {0x42F6E979, "123.456", "123.456, stored 123.45600128..."},
      {0x461C3FFF, "9999.999", "9999.9990234375"},
      {0x477FFF00, "65535.", "65535"},
      {0x47F12000, "123456.", "123456: point with six integer digits"},
      {0x497423FF, "999999.9", "999999.9375: one fraction digit"},
      {0x49742400, "1000000", "1000000: no point, zeros stay"},
      {0x4996B438, "1234567", "1234567: no point"},
      {0x4B18967E, "9999998", "9999998"},
  };
  CHECK_ROWS(rows);
}

// The exponent always has a sign and three digits. For 16777216 the first seven digits are 1677721
// and the eighth is 6, so the text rounds up to 1.677722e+007.
TEST(ReadingText, ExponentFormSignAndThreeDigits) {
  static const ReadingCase rows[] = {
      {0x4B800000, "1.677722e+007", "16777216"},
      {0x50BA43B7, "2.5e+010", "2.5e10, stored 24999999488"},
      {0x4CBEBC20, "1.e+008", "1e8: point kept before e"},
      {0xBA9D4952, "-1.2e-003", "-0.0012"},
      {0x377BA882, "1.5e-005", "1.5e-5, stored 1.49999996e-5"},
      {0x2F800000, "2.328306e-010", "2^-32"},
      {0x33D6BF95, "1.e-007", "1e-7, stored just above"},
      {0x7F7FFFFF, "3.402823e+038", "largest finite"},
      {0xFF7FFFFF, "-3.402823e+038", "negative largest finite: 14 chars"},
  };
  CHECK_ROWS(rows);
}

// 0x3DCCCCCC and 0x3DCCCCCD are neighbouring floats on either side of 0.1, so these rows leave no
// room for a threshold that is off by one pattern.
TEST(ReadingText, SwitchAtPointOne) {
  static const ReadingCase rows[] = {
      {0x3DCCCCCD, "0.1", "0.1, stored 0.100000001: fixed"},
      {0x3DCCCCCE, "0.1", "next above 0.1"},
      {0x3DCCCCCC, "9.999999e-002", "largest below 0.1: exponent form"},
      {0xBDCCCCCD, "-0.1", "-0.1"},
      {0xBDCCCCCC, "-9.999999e-002", "largest below 0.1, negative"},
      {0x3D4CCCCD, "5.e-002", "0.05"},
  };
  CHECK_ROWS(rows);
}

// Floats between 2^23 and 2^24 are whole numbers one apart, so 9999999 and 10000000 are neighbours
// and the form changes exactly between them. 10000001 has the digits 1000000 and then 1, which
// rounds down to the same text as 10^7.
TEST(ReadingText, SwitchAtTenMillion) {
  static const ReadingCase rows[] = {
      {0x4B18967F, "9999999", "9999999: last fixed"},
      {0x4B189680, "1.e+007", "10000000 (also 9999999.6 as stored)"},
      {0xCB189680, "-1.e+007", "-10000000"},
      {0x4B189681, "1.e+007", "10000001: 8th digit cut"},
  };
  CHECK_ROWS(rows);
}

// When the seven digits are 9999999 and the eighth is 5 or more, rounding gives 1000000 with the
// exponent one higher. 0.01 is stored with the digits 99999997..., so X = -3 becomes X' = -2. The
// rows with an eighth digit of 2 or 4 show that nines alone do not carry.
TEST(ReadingText, CarryOutOfSeventhDigit) {
  static const ReadingCase rows[] = {
      {0x3FFFFFFF, "2.", "1.9999999, stored 1.99999988: carry to 2"},
      {0x42C7FFFF, "99.99999", "99.99999237: 8th digit 2, no carry"},
      {0x3F7FFFFF, "0.9999999", "0.99999994: 8th digit 4, no carry"},
      {0x3C23D70A, "1.e-002", "0.01, stored 0.0099999998: X' = -2"},
      {0x38D1B717, "1.e-004", "1e-4, stored below"},
      {0x3727C5AC, "1.e-005", "1e-5, stored below"},
      {0x51BA43B7, "1.e+011", "1e11, stored 99999997952"},
      {0x5368D4A5, "1.e+012", "1e12, stored 999999995904"},
      {0x7E967699, "1.e+038", "1e38, stored below"},
  };
  CHECK_ROWS(rows);
}

TEST(ReadingText, ExactHalvesRoundAwayFromZero) {
  static const ReadingCase rows[] = {
      {0x47F12020, "123456.3", "123456.25"},
      {0x47F1201F, "123456.2", "123456.2421875: one below the half"},
      {0x47F12021, "123456.3", "123456.2578125: one above the half"},
      {0x4A98967D, "4999999", "4999998.5"},
      {0xC996B43C, "-1234568", "-1234567.5: away from zero"},
      {0x4AFFFFFF, "8388608", "8388607.5: largest half below 2^23"},
      {0x4B189685, "1.000001e+007", "10000005: half in exponent form"},
      {0x3E040000, "0.1289063", "0.12890625"},
      {0xBE040000, "-0.1289063", "-0.12890625"},
      {0x3A000000, "4.882813e-004", "2^-11 = 0.00048828125"},
  };
  CHECK_ROWS(rows);
}

// Seven digits cannot separate the largest subnormal from the smallest normal: both print
// 1.175494e-038, although they are read from differently encoded patterns.
TEST(ReadingText, SubnormalsAndTheNormalBoundary) {
  static const ReadingCase rows[] = {
      {0x00000001, "1.401298e-045", "smallest subnormal"},
      {0x80000001, "-1.401298e-045", "negative smallest subnormal"},
      {0x00000002, "2.802597e-045", "second subnormal"},
      {0x00000064, "1.401298e-043", "100 x smallest"},
      {0x007FFFFF, "1.175494e-038", "largest subnormal"},
      {0x00800000, "1.175494e-038", "smallest normal"},
  };
  CHECK_ROWS(rows);
}

// Zero drops its sign, while infinities and NaNs keep theirs. Of the NaNs here only 0xFFC00000,
// negative and quiet with no other fraction bit, gives IND; one more fraction bit, as in
// 0xFFC00001, already gives QNAN, and so do the signalling ones.
TEST(ReadingText, ZerosInfinitiesAndNaNClasses) {
  static const ReadingCase rows[] = {
      {0x00000000, "0.", "+0"},
      {0x80000000, "0.", "-0: no sign"},
      {0x7F800000, "1.#INF", "+infinity"},
      {0xFF800000, "-1.#INF", "-infinity"},
      {0xFFC00000, "-1.#IND", "the negative default quiet NaN"},
      {0x7FC00000, "1.#QNAN", "its positive twin"},
      {0xFFC00001, "-1.#QNAN", "negative quiet NaN, another fraction bit"},
      {0x7FFFFFFF, "1.#QNAN", "all fraction bits"},
      {0xFFFFFFFF, "-1.#QNAN", "all bits"},
      {0x7F800001, "1.#QNAN", "signalling, lowest fraction"},
      {0x7FBFFFFF, "1.#QNAN", "signalling, highest fraction"},
      {0xFF800001, "-1.#QNAN", "negative signalling"},
      {0xFF800000 | 0x200000, "-1.#QNAN", "negative signalling, top bit"},
  };
  CHECK_ROWS(rows);
}

// The reference's own steps: widening as the hardware does it, and the
// 17-digit decimal form of the rule's table.
TEST(ReadingReference, WidensLikeTheHardware) {
  static const uint32_t patterns[] = {
      0x00000000, 0x80000000, 0x00000001, 0x007FFFFF, 0x00800000, 0x3DCCCCCD,
      0x7F7FFFFF, 0xFF7FFFFF, 0x7F800000, 0xFF800000, 0x7FC00000, 0xFFC00000,
      0x7FC12345, 0x7F800001, 0xFF812345, 0x7FBFFFFF, 0x00012345, 0x80000064};
  for (uint32_t bits : patterns) {
    // The volatile variables keep the compiler from folding the conversion, so the widening is
    // done by the machine at run time.
    volatile float narrow = FloatFromBits(bits);
    volatile double wide = narrow;
    double widened = wide;
    uint64_t hardware;
    // The bits are compared as integers, because as doubles a NaN would not equal itself and -0
    // would equal +0.
    std::memcpy(&hardware, &widened, sizeof hardware);
    EXPECT_EQ(hardware, ReferenceWidenedBits(bits)) << HexBits(bits);
  }
}

// The digits carry no trailing zeros, so 10^7 is just "1" with X = 7, and 12345625 with X = 5
// stands for 123456.25. Both zeros give "0" with X = -1 and count as not negative; infinities and
// NaNs carry their name in the digits and X = 0.
TEST(ReadingReference, DecimalFormTo17Digits) {
  struct FormCase {
    uint32_t Bits;
    const char *Digits;
    int Exponent;  // X = P - 1
    bool Negative;
  };
  static const FormCase rows[] = {
      {0x00000000, "0", -1, false},
      {0x80000000, "0", -1, false},
      {0x3DCCCCCD, "10000000149011612", -1, false},
      {0x3F2AAAAB, "66666668653488159", -1, false},
      {0x3FFFFFFF, "19999998807907104", 0, false},
      {0x47F12020, "12345625", 5, false},
      {0x497423FF, "9999999375", 5, false},
      {0xC996B43C, "12345675", 6, true},
      {0x4B189680, "1", 7, false},
      {0x51BA43B7, "99999997952", 10, false},
      {0x3DCCCCCC, "99999994039535522", -2, false},
      {0x3D4CCCCD, "5000000074505806", -2, false},
      {0x3C23D70A, "99999997764825821", -3, false},
      {0x7F7FFFFF, "34028234663852886", 38, false},
      {0x007FFFFF, "11754942106924411", -38, false},
      {0x80000001, "14012984643248171", -45, true},
      {0x7F800000, "1#INF", 0, false},
      {0xFFC00000, "1#IND", 0, true},
      {0xFF800001, "1#QNAN", 0, true},
  };
  for (const FormCase &row : rows) {
    ReferenceDecimal form = ReferenceDecimalForm(row.Bits);
    EXPECT_STREQ(row.Digits, form.Digits) << HexBits(row.Bits);
    EXPECT_EQ(row.Exponent, form.PointPosition - 1) << HexBits(row.Bits);
    EXPECT_EQ(row.Negative, form.Negative) << HexBits(row.Bits);
  }
}

// Dense samples: every pattern given, and its negative, against the
// reference; the first few differences are shown.
void ExpectSameAsReference(const std::vector<uint32_t> &patterns) {
  size_t differences = 0;
  std::string shown;
  for (uint32_t magnitude : patterns) {
    // Flipping the top bit adds the opposite sign, so callers list only positive patterns.
    for (uint32_t bits : {magnitude, magnitude ^ 0x80000000u}) {
      std::string difference = ReadingDifference(bits);
      // The counter goes up only for a real difference, because the empty test comes first. It
      // keeps counting after the tenth, while the shown text stops growing.
      if (!difference.empty() && ++differences <= 10) shown += "\n  " + difference;
    }
  }
  EXPECT_EQ(0u, differences) << "of " << 2 * patterns.size() << shown;
}

// Lowest positive pattern whose decimal exponent is at least x.
uint32_t FirstPatternWithExponent(int x) {
  // Binary search works because positive float patterns sort in the same order as their values, so
  // the exponent never falls as bits grow. The upper bound is the pattern of infinity; middle
  // stays below it, so only finite patterns are examined.
  uint32_t low = 1, high = 0x7F800000;
  while (low < high) {
    uint32_t middle = low + (high - low) / 2;
    if (ReferenceDecimalForm(middle).PointPosition - 1 >= x)
      high = middle;
    else
      low = middle + 1;
  }
  return low;
}

TEST(ReadingSample, EveryPowerOfTenAndItsNeighbours) {
  std::vector<uint32_t> patterns;
  for (int x = -45; x <= 38; ++x) {  // both sides of 0.1 and 10^7 among them
    uint32_t boundary = FirstPatternWithExponent(x);
    // The counter is signed and 64 bits wide because the boundary for x = -45 is pattern 1, and 1
    // - 64 would wrap in an unsigned type. The test inside then drops what is not positive and
    // finite.
    for (int64_t bits = int64_t(boundary) - 64; bits <= boundary + 64; ++bits)
      if (bits > 0 && bits < 0x7F800000) patterns.push_back(uint32_t(bits));
  }
  // If the search landed elsewhere, the sample would miss the two switches between the forms
  // without any sign of it, so their known patterns are asserted.
  ASSERT_EQ(0x3DCCCCCDu, FirstPatternWithExponent(-1));  // 0.1
  ASSERT_EQ(0x4B189680u, FirstPatternWithExponent(7));   // 10^7
  ExpectSameAsReference(patterns);
}

// Every float that lies exactly half a unit of the 7th digit above n * 10^(X-6)
// is (2n+1)/2 * 10^(X-6). For X <= 6 that is r * 2^-(j+1), j = 6 - X, with
// r = (2n+1) / 5^j odd and below 2^24, so X >= -4; for X = 7 it is the odd
// multiples of 5 from 10000005 up to 2^24; above, none fits in 24 bits.
std::vector<uint32_t> ExactHalvesInDecade(int x) {
  std::vector<uint32_t> halves;
  if (x == 7) {
    for (uint32_t value = 10000005; value < (1u << 24); value += 10)
      halves.push_back(FloatBits(float(value)));
    return halves;
  }
  // For x = 5, j = 1 and fivePower = 5, so first is (2000005 / 5) | 1 = 400001. That r gives
  // 400001 / 4 = 100000.25, whose digits are 1000002 and then 5.
  int j = 6 - x;
  uint32_t fivePower = 1;
  for (int i = 0; i < j; ++i) fivePower *= 5;
  // 2000001 is 2n+1 for the smallest seven-digit n. The division rounds up and the | 1 keeps r
  // odd; the loop's limit of 20000000 keeps n below 10^7.
  uint32_t first = ((2000001 + fivePower - 1) / fivePower) | 1;
  for (uint32_t r = first; uint64_t(r) * fivePower < 20000000 && r < (1u << 24);
       r += 2)
    halves.push_back(FloatBits(std::ldexp(float(r), -(j + 1))));  // exact
  return halves;
}

TEST(ReadingSample, ExactHalvesNearEveryPowerOfTen) {
  std::vector<uint32_t> patterns;
  for (int x = -4; x <= 7; ++x) {
    // A decade may hold very few halves: X = -4 has only 2^-11. The selection below therefore adds
    // 300 to the index, since subtracting it from such a small unsigned size would wrap.
    std::vector<uint32_t> halves = ExactHalvesInDecade(x);
    ASSERT_FALSE(halves.empty()) << "X = " << x;
    // The 300 nearest each end of the decade.
    for (size_t i = 0; i < halves.size(); ++i)
      if (i < 300 || i + 300 >= halves.size()) patterns.push_back(halves[i]);
  }
  for (uint32_t bits : patterns) {
    // Before any comparison, each pattern must prove to be a half: exactly eight digits, the last
    // a 5. The length is tested first, so Digits[7] is known to be the last digit.
    ReferenceDecimal form = ReferenceDecimalForm(bits);
    ASSERT_TRUE(std::strlen(form.Digits) == 8 && form.Digits[7] == '5')
        << HexBits(bits) << " is no half: " << form.Digits;
  }
  ExpectSameAsReference(patterns);
}

TEST(ReadingSample, Subnormals) {
  std::vector<uint32_t> patterns;
  // The first 65536 subnormals have the fewest significant bits and are all taken; above them a
  // stride of 61 is enough. That stride ends 49 patterns short of 0x800000, which the boundary
  // rows above cover.
  for (uint32_t bits = 1; bits <= 0x10000; ++bits) patterns.push_back(bits);
  for (uint32_t bits = 0x10000; bits <= 0x800000; bits += 61)
    patterns.push_back(bits);
  ExpectSameAsReference(patterns);
}

TEST(ReadingSample, NaNClasses) {
  // The ends of the signalling and quiet ranges come first, as a stride could step over them. The
  // sign flip in ExpectSameAsReference turns 0x7FC00000 into the one IND pattern and adds negative
  // infinity.
  std::vector<uint32_t> patterns = {0x7F800001, 0x7FBFFFFF, 0x7FC00000,
                                    0x7FC00001, 0x7FFFFFFF, 0x7F800000};
  for (uint32_t bits = 0x7F800001; bits <= 0x7FFFFFFF; bits += 4093)
    patterns.push_back(bits);
  ExpectSameAsReference(patterns);
}

TEST(ReadingSample, StrideThroughAllPatterns) {
  std::vector<uint32_t> patterns;
  // The stride takes about 2.1 million magnitudes, zero, infinity's neighbourhood and NaNs among
  // them, and the sign flip doubles that. Being odd, it also varies the low bits.
  for (uint64_t bits = 0; bits <= 0x7FFFFFFF; bits += 1009)
    patterns.push_back(uint32_t(bits));
  ExpectSameAsReference(patterns);
}

}  // namespace
